#!/usr/bin/env bash
# make soak: long runs that look for what a short test cannot see: memory
# that grows and a viewer that stops reloading. Kept out of `make test`.
#
#   1. watch: `v3d --watch` on a copy of the sample effect project while its
#      files change SOAK_CHANGES times (default 500): the project file, its
#      scene files and its layer files in turn, and every 50th change a layer
#      file cut in half and put back at the next change. The viewer must
#      stay up, reload, say each broken file and end with Escape and code 0.
#   2. show: the demo played from the start to the end SOAK_RUNS times
#      (default 3) in one process: windowed, -debug, no sound; Home restarts
#      the show a few seconds before its end, and the last run plays out to
#      the end, where the program ends by itself with code 0. Takes about
#      3.5 minutes a run.
#
# Resident memory (VmRSS) is read after the first stretch and at the end of
# each; the end of the last may be at most SOAK_GROWTH percent (default 5)
# above the first. Prints the figures; exits 1 when a step fails.
# SOAK_STEPS="watch show" chooses steps; BUILD names the build folder.
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
STEPS=${SOAK_STEPS:-watch show}
CHANGES=${SOAK_CHANGES:-500}
RUNS=${SOAK_RUNS:-3}
GROWTH=${SOAK_GROWTH:-5}

wants() { [[ " $STEPS " == *" $1 "* ]]; }
rss() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status" 2>/dev/null || echo 0; }
# Percent by which $2 lies above $1 (negative when below).
growth() { awk -v a="$1" -v b="$2" 'BEGIN { if (a > 0) printf("%.2f", (b - a) * 100 / a); else printf("999") }'; }
within() { awk -v g="$1" -v limit="$GROWTH" 'BEGIN { exit !(g != "" && g + 0 <= limit + 0) }'; }

status=0
summary=()

soak_watch() {
  local work
  work=$(mktemp -d)
  cp -r "$BUILD/bin/scenes" "$work/scenes"
  local dir=$work/scenes err=$work/watch.err
  "$BUILD/bin/v3d" "$dir/reborn.zex" --watch -size 320x180 2>"$err" &
  local pid=$!
  if ! timeout 120 xdotool search --sync --name "^v3d" >/dev/null 2>&1; then
    echo "watch: no window"
    kill $pid 2>/dev/null
    return 1
  fi
  sleep 3
  local files=(reborn.zex forge.3dv sky.3dv porg.ife robb.ife whiteflash.ife)
  local broken=0 first=0 i
  cp "$dir/robb.ife" "$work/robb.good"
  for ((i = 1; i <= CHANGES; i++)); do
    kill -0 $pid 2>/dev/null || { echo "watch: v3d ended after $((i - 1)) changes"; cat "$err"; return 1; }
    if ((i % 50 == 0)); then
      # Half a layer file: refused until the next change puts it back.
      head -c "$(($(stat -c %s "$work/robb.good") / 2))" "$work/robb.good" >"$dir/robb.ife"
      broken=$((broken + 1))
    elif ((i % 50 == 1 && i > 1)); then
      cp "$work/robb.good" "$dir/robb.ife"
    else
      local f=${files[$((i % ${#files[@]}))]}
      # The same bytes written again: a new modification time.
      cp "$dir/$f" "$work/copy" && cp "$work/copy" "$dir/$f"
    fi
    sleep 0.4
    ((i == 50)) && first=$(rss $pid)
  done
  cp "$work/robb.good" "$dir/robb.ife"
  sleep 3
  local last
  last=$(rss $pid)
  # No window manager: keys go to the window under the pointer, and the
  # viewer's window sits at the top left.
  xdotool mousemove 100 100 key Escape >/dev/null 2>&1
  local n=0
  while kill -0 $pid 2>/dev/null && ((n < 30)); do sleep 1; n=$((n + 1)); done
  kill -0 $pid 2>/dev/null && { echo "watch: still running after Escape"; kill -KILL $pid; }
  wait $pid
  local rc=$?
  local reloads refused
  reloads=$(grep -c 'changed; reloaded' "$err")
  refused=$(grep -c 'showing nothing until it is fixed' "$err")
  local g
  g=$(growth "$first" "$last")
  echo "watch: $CHANGES changes, $reloads reloads, $refused broken files told ($broken made)," \
    "resident memory ${first} kB after 50 changes, ${last} kB at the end ($g %), exit $rc"
  [ "$rc" -eq 0 ] && [ "$reloads" -gt 0 ] && [ "$refused" -ge "$broken" ] && within "$g" || {
    tail -20 "$err"
    return 1
  }
  rm -rf "$work"
}

soak_show() {
  local work
  work=$(mktemp -d)
  local err=$work/show.err bin
  bin=$(cd "$BUILD/bin" && pwd)/varlings
  (cd "$work" && exec "$bin" -windowed -default -debug -nosound -batch) 2>"$err" &
  local pid=$!
  if ! timeout 300 xdotool search --sync --name "^varlings$" >/dev/null 2>&1; then
    echo "show: no window"
    kill $pid 2>/dev/null
    return 1
  fi
  # Loading takes a while; Home then starts the show at a known moment (the
  # keys are read once the show plays). The clock starts at 3.75 s and the
  # show ends at 210 s, so Home after 204 s of wall time is 2.25 s before it.
  sleep 30
  local run first=0 last=0 figures=""
  for ((run = 1; run <= RUNS; run++)); do
    kill -0 $pid 2>/dev/null || { echo "show: ended during run $run"; tail -20 "$err"; return 1; }
    xdotool mousemove 960 540 key Home >/dev/null 2>&1
    if ((run == RUNS)); then break; fi
    sleep 204
    local now
    now=$(rss $pid)
    ((run == 1)) && first=$now
    figures+="run $run: $now kB; "
  done
  # The last run plays to the end: read the memory just before it.
  sleep 203
  last=$(rss $pid)
  figures+="run $RUNS: $last kB"
  local n=0
  while kill -0 $pid 2>/dev/null && ((n < 60)); do sleep 1; n=$((n + 1)); done
  kill -0 $pid 2>/dev/null && { echo "show: still running after the end"; kill -KILL $pid; }
  wait $pid
  local rc=$?
  local g
  g=$(growth "$first" "$last")
  echo "show: $RUNS runs in one process, resident memory at the end of each: $figures" \
    "($g % over the first), exit $rc"
  [ "$rc" -eq 0 ] && within "$g" || {
    tail -20 "$err"
    return 1
  }
  rm -rf "$work"
}

step() {
  local name=$1 start=$SECONDS
  shift
  "$@"
  local rc=$?
  summary+=("$(printf '%-6s %-6s %5ds' "$name" "$([ $rc -eq 0 ] && echo good || echo FAILED)" $((SECONDS - start)))")
  [ $rc -eq 0 ] || status=1
}

export -f rss growth within soak_watch soak_show
wants watch && step watch soak_watch
wants show && step show soak_show
echo
echo "soak summary:"
printf '%s\n' "${summary[@]}"
exit $status
