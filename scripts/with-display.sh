#!/usr/bin/env bash
# Runs a command with an X display. When DISPLAY is unset (CI, headless
# machines) a virtual X server with a 24-bit 1920x1080 screen is started for
# the command and stopped afterwards. GL renders with Mesa's software renderer.
set -uo pipefail
export LIBGL_ALWAYS_SOFTWARE=1
if [ -n "${DISPLAY:-}" ] && [ -z "${VARLINGS_FORCE_XVFB:-}" ]; then
  exec "$@"
fi
# The server picks a free display number itself and writes it to the pipe
# (-displayfd), so two runs started at the same moment never share one.
# -noreset: without it the server resets whenever its last client leaves, and a
# test that connects in that moment is refused.
work=$(mktemp -d)
mkfifo "$work/fd"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset +extension GLX +extension RANDR \
  3>"$work/fd" >"$work/xvfb.log" 2>&1 &
xpid=$!
trap 'kill $xpid 2>/dev/null; wait $xpid 2>/dev/null; rm -rf "$work"' EXIT
num=""
read -r -t 30 num <"$work/fd" || true
if [ -z "$num" ]; then
  echo "with-display: the virtual X server did not start" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":${num}"
"$@"
exit $?
