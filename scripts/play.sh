#!/usr/bin/env bash
# Plays the show the build made. With a display the show runs on it (the
# set-up dialog decides the mode). Without a display the show is captured
# under a virtual X server into <build>/varlings.mp4 (1280 x 720, 30 frames
# per second, with its music), and the script says where it is and how long
# the capture took.
set -euo pipefail
build=${1:-build}
bin="$build/bin"
here="$(cd "$(dirname "$0")" && pwd)"
if [ ! -x "$bin/varlings" ]; then
  echo "play: $bin/varlings is not built; run make first" >&2
  exit 1
fi
if [ -n "${DISPLAY:-}" ]; then
  exec "$bin/varlings" "${@:2}"
fi
out="$(cd "$build" && pwd)/varlings.mp4"
echo "play: no display; capturing the show into $out (1280x720, 30 frames per second, with its music)"
start=$(date +%s)
"$here/with-display.sh" "$bin/varlings" -capture "$out" -fps 30 -size 1280x720 "${@:2}"
took=$(($(date +%s) - start))
printf 'play: the show is in %s (%s MB), captured in %dm%02ds\n' \
  "$out" "$(( $(stat -c %s "$out") / 1048576 ))" $((took / 60)) $((took % 60))
