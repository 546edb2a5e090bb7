#!/usr/bin/env bash
# Every installed program answers --version with the build's version and
# exits 0 at once, whatever else the command line holds.
#   version.sh PREFIX VERSION
. "$(dirname "$0")/common.sh"
prefix=$1 version=$2
programs=$(installed_programs "$prefix")
[ -n "$programs" ] || fail "no programs installed in $prefix/bin"
for p in $programs; do
  for args in "--version" "--version no-such-file -x"; do
    # No display: a program that started its real work would fail here.
    out=$(cd "$scratch" && env -u DISPLAY timeout 20 "$prefix/bin/$p" $args 2>&1)
    code=$?
    if [ "$p" = varlings ]; then want="varlings $version"; else want="$p (varlings) $version"; fi
    [ "$code" -eq 0 ] || fail "$p $args: exit code $code"
    [ "$out" = "$want" ] || fail "$p $args printed \"$out\", expected \"$want\""
  done
done
finish
