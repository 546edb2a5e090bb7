#!/usr/bin/env bash
# Plays the show the build made. With a display the show runs on it (the
# set-up dialog decides the mode). Without one the show is captured into
# <build>/varlings.mp4, drawn off-screen (EGL; no X server is needed): 1280 x
# 720, 30 frames per second, the whole show with its music, unless the
# switches given (-size, -fps, -from, -to) say otherwise. The banner and the
# closing line say what was actually captured, how big the file is and how
# long it took.
set -euo pipefail
build=${1:-build}
bin="$build/bin"
if [ ! -x "$bin/varlings" ]; then
  echo "play: $bin/varlings is not built; run make first" >&2
  exit 1
fi
if [ -n "${DISPLAY:-}" ]; then
  exec "$bin/varlings" "${@:2}"
fi

# What the program will use: these defaults, or the last value of a switch
# (switches start with - or /, letter case does not matter, the last wins).
size=1280x720 fps=30 from=3750 to=210000
args=("${@:2}")
for ((i = 0; i < ${#args[@]}; i++)); do
  word=$(printf '%s' "${args[i]}" | tr '[:upper:]' '[:lower:]')
  value=${args[i + 1]:-}
  case "${word#[-/]}" in
  size) size=$value ;;
  fps) fps=$value ;;
  from) from=$value ;;
  to) to=$value ;;
  esac
done
span="demo time $from to $to ms"
[ "$from" = 3750 ] && [ "$to" = 210000 ] && span="the whole show"

out="$(cd "$build" && pwd)/varlings.mp4"
echo "play: no display; capturing $span into $out (${size/x/ x }, $fps frames per second, with its music)"
start=$(date +%s)
"$bin/varlings" -capture "$out" -fps 30 -size 1280x720 "${@:2}"
took=$(($(date +%s) - start))
bytes=$(stat -c %s "$out")
printf 'play: %s is written: %s, %s, %s frames per second, %s; captured in %dm%02ds\n' \
  "$out" "$(awk -v b="$bytes" 'BEGIN { if (b < 1048576) printf "%d KB", (b + 1023) / 1024;
                                       else printf "%.1f MB", b / 1048576 }')" \
  "${size/x/ x }" "$fps" "$span" $((took / 60)) $((took % 60))
