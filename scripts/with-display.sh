#!/usr/bin/env bash
# Runs a command with an X display. When DISPLAY is unset (CI, headless
# machines) a virtual X server with a 24-bit 1920x1080 screen is started for
# the command and stopped afterwards. GL renders with Mesa's software renderer.
set -uo pipefail
export LIBGL_ALWAYS_SOFTWARE=1
if [ -n "${DISPLAY:-}" ] && [ -z "${VARLINGS_FORCE_XVFB:-}" ]; then
  exec "$@"
fi
num=99
while [ -e "/tmp/.X${num}-lock" ] || [ -e "/tmp/.X11-unix/X${num}" ]; do num=$((num + 1)); done
# -noreset: without it the server resets whenever its last client leaves, and a
# test that connects in that moment is refused.
Xvfb ":${num}" -screen 0 1920x1080x24 -nolisten tcp -noreset +extension GLX +extension RANDR >/tmp/xvfb-${num}.log 2>&1 &
xpid=$!
trap 'kill $xpid 2>/dev/null; wait $xpid 2>/dev/null' EXIT
for _ in $(seq 1 100); do
  [ -e "/tmp/.X11-unix/X${num}" ] && break
  sleep 0.05
done
export DISPLAY=":${num}"
"$@"
exit $?
