#!/usr/bin/env bash
# make sanitize: the program under the sanitizers, in three steps, each timed.
#   1. build-asan/: the whole tree with AddressSanitizer and
#      UndefinedBehaviorSanitizer; the whole test suite, then a capture of the
#      whole show at 2 frames per second.
#   2. build-tsan/: ThreadSanitizer; the sound tests, then the show played
#      with its music (OpenAL's null device) for SANITIZE_PLAY seconds
#      (default 30) and ended with Escape.
# Any sanitizer report fails the step (halt_on_error), and the script exits 1
# when a step failed. SANITIZE_STEPS="asan-tests asan-capture tsan-sound
# tsan-play" chooses steps.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
JOBS=${JOBS:-2}
STEPS=${SANITIZE_STEPS:-asan-tests asan-capture tsan-sound tsan-play}
PLAY=${SANITIZE_PLAY:-30}

export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/scripts/sanitize/lsan.supp:print_suppressions=0"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/sanitize/tsan.supp"

status=0
report=()
step() { # name command...
  local name=$1
  shift
  local start=$SECONDS
  echo "sanitize: $name"
  "$@"
  local rc=$?
  local line
  line=$(printf '%-13s %-6s %5ds' "$name" "$([ $rc -eq 0 ] && echo clean || echo FAILED)" $((SECONDS - start)))
  report+=("$line")
  echo "$line"
  [ $rc -eq 0 ] || status=1
}
wants() { [[ " $STEPS " == *" $1 "* ]]; }

configure() { # dir flags...
  local dir=$1
  shift
  [ -f "$dir/build.ninja" ] || cmake -S . -B "$dir" -G Ninja -DVARLINGS_BENCH=OFF "$@" >/dev/null
}

asan_tests() {
  ./scripts/with-display.sh ctest --test-dir build-asan -j "$JOBS" --timeout 1800 --output-on-failure
}

# The whole show from the real data.dat, 3.75 s to 210 s at 2 frames per
# second at the show's own size: frames 0..412 and the sound beside them,
# with no sanitizer line on standard error.
asan_capture() {
  local out=build-asan/sanitize-capture
  rm -rf "$out"
  ./scripts/with-display.sh build-asan/bin/varlings -capture "$out" -fps 2 -batch \
    2>build-asan/sanitize-capture.err
  local rc=$?
  if grep -q -e 'Sanitizer' -e 'runtime error' build-asan/sanitize-capture.err; then rc=1; fi
  local frames
  frames=$(find "$out" -name '[0-9]*.png' 2>/dev/null | wc -l)
  if [ "$frames" -ne 413 ] || [ ! -s "$out/audio.wav" ]; then rc=1; fi
  echo "capture: exit $rc, $frames frames"
  [ $rc -eq 0 ] || tail -40 build-asan/sanitize-capture.err
  return $rc
}

# The sound tests time what they hear; under ThreadSanitizer's slowdown on a
# busy machine a timing check can miss, so a failed test is run again (up to
# three times). A race report is never retried away: any report in any run
# fails the step.
tsan_sound() {
  ./scripts/with-display.sh ctest --test-dir build-tsan -L zss -j "$JOBS" --timeout 1800 \
    --output-on-failure --repeat until-pass:3 2>&1 | tee build-tsan/sound.log
  local rc=${PIPESTATUS[0]}
  if grep -q 'WARNING: ThreadSanitizer' build-tsan/sound.log; then rc=1; fi
  return $rc
}

# The show played with its music for a while, then Escape; it must end with
# code 0 and no report.
tsan_play() {
  ./scripts/with-display.sh bash -c '
    ALSOFT_DRIVERS=null build-tsan/bin/varlings -windowed -default -batch 2>build-tsan/play.err &
    pid=$!
    # The window first (start-up is slow under the checker), then the show.
    timeout 300 xdotool search --sync --name "^varlings$" >/dev/null 2>&1
    sleep "$1"
    # No window manager: the key goes to the window under the pointer, and
    # the windowed show sits in the middle of the screen.
    for i in $(seq 30); do
      xdotool mousemove 960 540 key Escape >/dev/null 2>&1
      sleep 2
      kill -0 $pid 2>/dev/null || break
    done
    kill -0 $pid 2>/dev/null && { echo "play: still running after Escape"; kill -KILL $pid; }
    wait $pid
    rc=$?
    grep -q -e "ThreadSanitizer" build-tsan/play.err && rc=1
    echo "play: exit $rc"
    [ $rc -eq 0 ] || tail -60 build-tsan/play.err
    exit $rc' play "$PLAY"
}

if wants asan-tests || wants asan-capture; then
  configure build-asan -DVARLINGS_SANITIZE=ON
  # The suite needs the whole tree; the capture alone, the program and its pack.
  if wants asan-tests; then
    step asan-build cmake --build build-asan -j "$JOBS"
  else
    step asan-build cmake --build build-asan -j "$JOBS" --target varlings varlings-data-pack
  fi
  wants asan-tests && step asan-tests asan_tests
  wants asan-capture && step asan-capture asan_capture
fi
if wants tsan-sound || wants tsan-play; then
  configure build-tsan -DVARLINGS_TSAN=ON
  # Only the program and the sound tests: the other threads of the project
  # are the sound system's.
  step tsan-build cmake --build build-tsan -j "$JOBS" --target varlings varlings-data-pack \
    $(cd tests/zss && ls test_*.cpp | sed 's/^/zss_/; s/\.cpp$//')
  wants tsan-sound && step tsan-sound tsan_sound
  wants tsan-play && step tsan-play tsan_play
fi

echo
echo "sanitize summary:"
printf '%s\n' "${report[@]}"
exit $status
