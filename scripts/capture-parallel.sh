#!/usr/bin/env bash
# Captures the show in parts on several machines through GNU parallel, then
# joins the parts into one file.
#
#   scripts/capture-parallel.sh OUT PARTS [capture switches] [-- parallel switches]
#
# OUT is a video file (.mp4, .mkv, .webm) or a directory of PNG frames, PARTS
# the number of parts the span is cut into; the capture switches are those
# of "varlings -capture" (-fps, -from, -to, -size, -quality). Switches after
# "--" go to GNU parallel, for example "--sshlogin 2/render1,2/render2,:" (two parts at a
# time on render1 and render2, and as many as there are cores here). Every
# host must see the program, its data.dat and OUT under the same paths (a
# shared folder) and have a display (or run the program under
# scripts/with-display.sh: set VARLINGS to that command line).
#
# Each part is "varlings -capture OUT -jobs PARTS -part I"; a part that is
# done already is skipped, so running the same command again after a failure
# renders only the missing parts. The join, here, writes the audio once over
# the whole span and checks the frame count.
#
# Environment: VARLINGS, the program (default: build/bin/varlings beside this
# script's project); PARALLEL_JOBS, parts at a time on this machine when no
# --sshlogin is given (default 2).
set -uo pipefail

usage() {
  echo "usage: $0 OUT PARTS [capture switches] [-- parallel switches]" >&2
  exit 2
}
[ $# -ge 2 ] || usage
out=$1
parts=$2
shift 2
case "$parts" in
  '' | *[!0-9]*) echo "$0: PARTS must be a number, not \"$parts\"" >&2; exit 2 ;;
esac
capture=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  capture+=("$1")
  shift
done
[ $# -gt 0 ] && shift
parallel_args=("$@")

here=$(cd "$(dirname "$0")/.." && pwd)
varlings=${VARLINGS:-$here/build/bin/varlings}
if ! command -v parallel >/dev/null 2>&1; then
  echo "$0: GNU parallel not found (apt-get install parallel)" >&2
  exit 1
fi
# Every host reads the same absolute path.
case "$out" in
  /*) ;;
  *) out=$PWD/$out ;;
esac

if [ ${#parallel_args[@]} -eq 0 ]; then
  parallel_args=(-j "${PARALLEL_JOBS:-2}")
fi
# A part that fails does not stop the others: they are kept for a resume.
# shellcheck disable=SC2086
parallel --will-cite --halt never --line-buffer --tag "${parallel_args[@]}" \
  $varlings -capture "$out" -jobs "$parts" -part '{}' "${capture[@]}" \
  ::: $(seq 0 $((parts - 1)))
status=$?
if [ $status -ne 0 ]; then
  echo "$0: $status of $parts parts failed; the finished ones are kept in $out.parts:" \
    "run the same command again to render only the missing parts" >&2
  exit 1
fi
# shellcheck disable=SC2086
exec $varlings -capture "$out" -jobs "$parts" -join "${capture[@]}"
