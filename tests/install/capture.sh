#!/usr/bin/env bash
# The installed program run from another directory: it finds its data in the
# prefix, writes its frames and log where it was asked and started, and
# finds data beside itself before the installed data.
#   capture.sh PREFIX VERSION
. "$(dirname "$0")/common.sh"
prefix=$1

# Three frames at 20 fps from 3750 ms; the log goes into the starting
# directory. Each case copies the installed tree so it can move the pack.
#   case NAME PACK_PLACE EXPECT
#   PACK_PLACE: share (installed), beside (bin/ only), none
#   EXPECT: frames, or fails
run_case() {
  local name=$1 place=$2 expect=$3
  local root="$scratch/$name"
  mkdir -p "$root/elsewhere"
  cp -a "$prefix" "$root/prefix"
  case "$place" in
  beside) mv "$root/prefix/share/varlings/data.dat" "$root/prefix/bin/data.dat" ;;
  none) rm "$root/prefix/share/varlings/data.dat" ;;
  esac
  (cd "$root/elsewhere" &&
    "$root/prefix/bin/varlings" -capture frames -fps 20 -from 3750 -to 3900 -size 320x180 -v \
      >"$root/out.txt" 2>&1)
  local code=$?
  local frames
  frames=$(find "$root/elsewhere/frames" -name '*.png' 2>/dev/null | wc -l)
  if [ "$expect" = frames ]; then
    [ "$code" -eq 0 ] || {
      cat "$root/out.txt" >&2
      fail "$name: exit code $code"
    }
    [ "$frames" -eq 3 ] || fail "$name: $frames frames written, expected 3"
    for f in 000000 000001 000002; do
      [ "$(head -c 8 "$root/elsewhere/frames/$f.png" 2>/dev/null | od -An -tx1 | tr -d ' \n')" = \
        89504e470d0a1a0a ] || fail "$name: frames/$f.png is not a PNG"
    done
    [ -s "$root/elsewhere/debug.log" ] || fail "$name: no debug.log in the starting directory"
    [ ! -e "$root/prefix/bin/debug.log" ] && [ ! -e "$root/prefix/share/varlings/debug.log" ] ||
      fail "$name: the log was written into the installed tree"
  else
    [ "$code" -ne 0 ] || fail "$name: exit code 0 without any data"
    [ "$frames" -eq 0 ] || fail "$name: $frames frames written without any data"
    grep -q 'File not found' "$root/out.txt" || {
      cat "$root/out.txt" >&2
      fail "$name: no message names the missing file"
    }
  fi
}

run_case installed share frames
run_case beside beside frames
run_case no-data none fails
finish
