#!/usr/bin/env bash
# make fuzz: builds every fuzz target with clang, libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer in build-fuzz/, then runs the targets one
# after another under `nice -n 19` and prints, per target, the executions,
# the coverage reached, the corpus size and the findings.
#
#   FUZZ_TIME=SECONDS     time per target (default 180)
#   FUZZ_TARGETS="a b"    which targets (default: all; names as in fuzz/corpus)
#   FUZZ_KEEP=1           merge what the run found into the kept corpus
#                         (fuzz/corpus/NAME), keeping only inputs that add coverage
#   FUZZ_BUILD=DIR        build folder (default build-fuzz)
#
# The working corpus grows in DIR/corpus/NAME from run to run; the kept
# corpus in the source tree is read as seeds. A finding (crash, sanitizer
# report, leak, time-out, or an allocation above the memory limit) is kept in
# DIR/findings/NAME/ and named in the summary; the script then exits 1.
set -uo pipefail
cd "$(dirname "$0")/.."

BUILD=${FUZZ_BUILD:-build-fuzz}
TIME=${FUZZ_TIME:-180}
# One target per folder of kept corpora.
ALL=$(cd fuzz/corpus && ls)
TARGETS=${FUZZ_TARGETS:-$ALL}

if [ ! -f "$BUILD/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DVARLINGS_FUZZ=ON -DVARLINGS_TESTS=OFF \
    -DVARLINGS_BENCH=OFF -DVARLINGS_WERROR=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
fi
# Only the targets that run are built.
nice -n 19 cmake --build "$BUILD" -j "${JOBS:-2}" --target $(printf 'fuzz_%s ' $TARGETS) || exit 1

# Inputs above these sizes are not what the readers meet in practice; the
# targets refuse larger ones themselves as well.
max_len() {
  case "$1" in
    pack | txload | codec_*) echo 65536 ;;
    font | scene) echo 1048576 ;;
    zblock | mesh | effect) echo 16384 ;;
    model) echo 65536 ;;
    *) echo 8192 ;;
  esac
}
# The model target reads through the Open Asset Import Library, outside
# code that leaks on some damaged files and loops for ever on others (the
# importer reads in a child process with a time limit for that reason):
# its leaks are not ours to find, and its hangs are skipped (fork mode,
# one job) so the run goes on to our own code's faults.
flags_for() {
  case "$1" in
    model) echo "-detect_leaks=0 -fork=1 -ignore_timeouts=1" ;;
  esac
}
dict_for() {
  local d=fuzz/dict/${1#codec_}.dict
  [ -f "$d" ] && echo "-dict=$d"
}
# Seeds too large to keep in the tree, taken from the system where it has them.
extra_seeds() {
  local dir=$BUILD/seeds/$1
  case "$1" in
    font) mkdir -p "$dir" && cp -f /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "$dir/" 2>/dev/null ;;
    *) return 0 ;;
  esac
  [ -d "$dir" ] && echo "$dir"
}

status=0
summary=()
for t in $TARGETS; do
  bin=$BUILD/fuzz/fuzz_$t
  [ -x "$bin" ] || { echo "fuzz: no target $t"; status=1; continue; }
  work=$BUILD/corpus/$t findings=$BUILD/findings/$t log=$BUILD/logs/$t.log
  mkdir -p "$work" "$findings" "$(dirname "$log")"
  echo "fuzz: $t for ${TIME}s"
  # The memory limit sits far above what any accepted input needs, so an
  # input that makes a reader take gigabytes is a finding.
  asan=${ASAN_OPTIONS:-allocator_may_return_null=1}
  # (the forked runs of the model target read the switch from here)
  [ "$t" = model ] && asan="$asan:detect_leaks=0"
  ASAN_OPTIONS=$asan \
  nice -n 19 "$bin" -max_total_time="$TIME" -max_len="$(max_len "$t")" -timeout=10 \
    -rss_limit_mb=2048 -malloc_limit_mb=1024 -print_final_stats=1 $(dict_for "$t") $(flags_for "$t") \
    -artifact_prefix="$findings/" "$work" "fuzz/corpus/$t" $(extra_seeds "$t") >"$log" 2>&1
  rc=$?
  execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | awk '{print $2}')
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | awk '{print $2}')
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | awk '{print $2}')
  corpus=$(find "$work" -type f | wc -l)
  found=$(find "$findings" -type f | wc -l)
  line=$(printf '%-12s execs %10s  cov %6s  ft %6s  corpus %6s  findings %s' "$t" "${execs:-?}" \
    "${cov:-?}" "${ft:-?}" "$corpus" "$found")
  if [ "$rc" -ne 0 ] || [ "$found" -ne 0 ]; then
    line="$line  (exit $rc; see $log)"
    status=1
  fi
  summary+=("$line")
  echo "$line"
  if [ "${FUZZ_KEEP:-0}" = 1 ]; then
    # Kept inputs stay small: the tree holds them and make test replays them.
    nice -n 19 "$bin" -merge=1 -max_len=65536 "fuzz/corpus/$t" "$work" >>"$log" 2>&1
  fi
done

echo
echo "fuzz summary (${TIME}s per target):"
printf '%s\n' "${summary[@]}"
exit $status
