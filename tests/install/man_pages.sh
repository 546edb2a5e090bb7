#!/usr/bin/env bash
# Every installed program has a manual page, and the page and the program's
# --help name the same options.
#   man_pages.sh PREFIX VERSION
. "$(dirname "$0")/common.sh"
prefix=$1 version=$2

# Options in --help: words that start with "-" or "--" and a letter, at the
# start of a line or after a space, bracket, bar, parenthesis or comma.
help_options() {
  grep -oE '(^|[][ |(,])--?[A-Za-z][A-Za-z0-9-]*' | sed -E 's/^[][ |(,]//' | sort -u
}
# Options in roff: an escaped minus (one or two) and a name, not inside a word
# (so "varlings\-data" is a name, not an option); font changes removed first.
man_options() {
  sed -E 's/\\f[BIRP]//g' |
    grep -oE '(^|[^A-Za-z0-9\\])(\\-){1,2}[A-Za-z][A-Za-z0-9]*(\\-[A-Za-z0-9]+)*' |
    sed -E 's/^[^\\]//; s/\\-/-/g' | sort -u
}

programs=$(installed_programs "$prefix")
[ -n "$programs" ] || fail "no programs installed in $prefix/bin"
for p in $programs; do
  page="$prefix/share/man/man1/$p.1.gz"
  if [ ! -f "$page" ]; then
    fail "$p has no manual page ($page)"
    continue
  fi
  zcat "$page" | head -1 | grep -q "^\.TH $(echo "$p" | tr a-z A-Z) 1 .*\"varlings $version\"" ||
    fail "$p.1: the title line does not name $p, section 1 and version $version"
  zcat "$page" | grep -q '^\.SH NAME' || fail "$p.1 has no NAME section"
  help=$(env -u DISPLAY timeout 20 "$prefix/bin/$p" --help 2>&1)
  [ $? -eq 0 ] || fail "$p --help does not exit 0"
  from_help=$(echo "$help" | help_options)
  from_man=$(zcat "$page" | man_options)
  [ -n "$from_help" ] || fail "$p --help names no options"
  if [ "$from_help" != "$from_man" ]; then
    fail "$p: --help and the manual page name different options"
    diff <(echo "$from_help") <(echo "$from_man") | sed 's/^</  only in --help:/; s/^>/  only in the page:/' >&2
  fi
done
finish
