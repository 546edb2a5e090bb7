#!/usr/bin/env bash
# scripts/play.sh without a display, with a stand-in for the program that
# writes a video of a known size: the opening and closing lines name the
# size, rate and span the program is asked for (the defaults, or the last
# switch given) and the file's real size; a capture that fails or is
# interrupted ends the script with its code and no closing line.
#   play_banner.sh PATH/TO/play.sh
set -uo pipefail
play=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
expect() { # text, what must be in it
  case "$1" in
  *"$2"*) ;;
  *) fail "\"$2\" is missing from: $1" ;;
  esac
}

mkdir -p "$work/build/bin"
# The stand-in writes BYTES bytes into the -capture target and exits with CODE.
cat >"$work/build/bin/varlings" <<'STUB'
#!/usr/bin/env bash
out=""
while [ $# -gt 0 ]; do
  [ "$1" = -capture ] && out=$2
  shift
done
[ "${CODE:-0}" = 0 ] && head -c "${BYTES:-0}" /dev/zero >"$out"
exit "${CODE:-0}"
STUB
chmod +x "$work/build/bin/varlings"

run() { # prints the script's output; its exit code in $code
  output=$(env -u DISPLAY "$@" "$play" "$work/build" "${args[@]}" 2>&1)
  code=$?
}

# The defaults: the whole show at 1280 x 720, 30 frames per second.
args=()
run BYTES=3145728
[ "$code" = 0 ] || fail "exit code $code: $output"
expect "$output" "capturing the whole show into $work/build/varlings.mp4 (1280 x 720, 30 frames per second"
expect "$output" "is written: 3.0 MB, 1280 x 720, 30 frames per second, the whole show"

# Switches the viewer gave win, in either spelling and letter case; a small
# file is given in KB rather than "0 MB".
args=(-size 640x360 /FPS 10 -from 30000 -to 37500)
run BYTES=14336
[ "$code" = 0 ] || fail "exit code $code: $output"
expect "$output" "capturing demo time 30000 to 37500 ms into"
expect "$output" "(640 x 360, 10 frames per second"
expect "$output" "is written: 14 KB, 640 x 360, 10 frames per second, demo time 30000 to 37500 ms"
case "$output" in *"0 MB"* | *"1280"*) fail "the defaults are named: $output" ;; esac

# An interrupted or failed capture: the program's code, no closing line.
args=()
run CODE=130
[ "$code" = 130 ] || fail "exit code $code, not the program's 130"
case "$output" in *"is written"*) fail "a closing line after a failure: $output" ;; esac

[ "$failures" = 0 ] && echo "play.sh: all checks hold"
exit $((failures > 0))
