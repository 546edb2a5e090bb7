#!/usr/bin/env bash
# Plays the show the build made. With a display the show runs on it (the
# set-up dialog decides the mode; until it exists, as with "default"). Without
# a display the show is captured under a virtual X server into
# <build>/capture/ as numbered PNG frames, and the script says so.
set -euo pipefail
build=${1:-build}
bin="$build/bin"
here="$(cd "$(dirname "$0")" && pwd)"
if [ ! -x "$bin/varlings" ]; then
  # The program is built once the layer renderer and the texture cache are
  # in the tree; until then the base library's start/stop program runs.
  echo "play: $bin/varlings is not built yet; running varlings-base instead" >&2
  exec "$bin/varlings-base" -v
fi
if [ -n "${DISPLAY:-}" ]; then
  exec "$bin/varlings" "${@:2}"
fi
out="$build/capture"
mkdir -p "$out"
echo "play: no display; capturing the show into $out (60 frames per second, 1280x720)"
"$here/with-display.sh" "$bin/varlings" -capture "$out" "${@:2}"
echo "play: $(ls "$out" | wc -l) frames written to $out"
