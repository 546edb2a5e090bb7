#!/usr/bin/env bash
# Plays the program that the build made. Until the demo exists this is the
# base library's start/stop program with the log on.
set -euo pipefail
build=${1:-build}
bin="$build/bin"
if [ -x "$bin/varlings" ]; then
  exec "$bin/varlings" "${@:2}"
fi
exec "$bin/varlings-base" -v
