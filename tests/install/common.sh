# Shared by the install tests: failure reporting and a scratch directory
# that is removed when the test ends.
set -uo pipefail
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed"
}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The programs of an installed prefix, one name a line.
installed_programs() {
  find "$1/bin" -maxdepth 1 -type f -perm -u+x -printf '%f\n' | sort
}
