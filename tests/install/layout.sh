#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks what lands where.
#   layout.sh BUILD_DIR PREFIX
. "$(dirname "$0")/common.sh"
build=$1 prefix=$2
rm -rf "$prefix"
# As make install does it: the programs stripped.
if ! cmake --install "$build" --prefix "$prefix" --strip >"$scratch/install.log" 2>&1; then
  cat "$scratch/install.log" >&2
  fail "cmake --install into $prefix failed"
  finish
fi

for f in bin/varlings bin/varlings-data bin/zpack bin/ztx bin/ifeview \
  share/varlings/data.dat share/applications/varlings.desktop \
  share/icons/hicolor/256x256/apps/varlings.png share/man/man1/varlings.1.gz \
  share/doc/varlings/copyright share/doc/varlings/changelog.gz; do
  [ -f "$prefix/$f" ] || fail "$f is not installed"
done
# The pack is installed as data, not beside the programs; nothing else of
# the build (tests, benchmarks) comes along.
[ ! -e "$prefix/bin/data.dat" ] || fail "data.dat is installed into bin/"
for p in $(installed_programs "$prefix"); do
  case "$p" in
  bench_* | test_*) fail "$p is installed" ;;
  esac
done
cmp -s "$build/bin/data.dat" "$prefix/share/varlings/data.dat" ||
  fail "the installed data.dat differs from the build's"
# The sample scenes the build made come along whole.
if [ -d "$build/bin/scenes" ]; then
  diff -r "$build/bin/scenes" "$prefix/share/varlings/scenes" >&2 ||
    fail "the sample scenes are not installed as the build made them"
fi

# The desktop entry starts the installed program by name with its icon.
desktop="$prefix/share/applications/varlings.desktop"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $desktop"
else
  fail "desktop-file-validate is missing (scripts/install-deps.sh installs it)"
fi
grep -qx 'Exec=varlings' "$desktop" || fail "the desktop entry does not run varlings"
grep -qx 'Icon=varlings' "$desktop" || fail "the desktop entry does not name the icon"
# A desktop ties the window to the entry by the window's class.
grep -qx 'StartupWMClass=varlings' "$desktop" || fail "the desktop entry names no window class"
for p in $(installed_programs "$prefix"); do
  if readelf -S "$prefix/bin/$p" | grep -q '\.debug_info'; then
    fail "$p is installed with its debugging information (not stripped)"
  fi
done

# The icon is a 256 x 256 picture with transparency (read by the installed ztx).
info=$("$prefix/bin/ztx" info "$prefix/share/icons/hicolor/256x256/apps/varlings.png" 2>&1)
echo "icon: $info"
for want in 'width: 256' 'height: 256' 'bits: 32'; do
  echo "$info" | grep -qx "$want" || fail "the icon's $want does not hold"
done
finish
