#!/usr/bin/env bash
# `cmake --install` into a scratch prefix: the program, its data, desktop entry, icon, manual page and
# documents where they belong, and the installed program, started from a folder that holds no data,
# finds its installed data by itself and draws the frame the build's program draws.
#   install_test.sh BUILD_DIR BRINDLE DATA_DIR
set -u
build=$1 brindle=$2 data=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_AUDIODRIVER=dummy
fail=0
say_fail() { echo "FAIL: $*"; fail=1; }

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
for f in bin/brindle share/brindle/data/camera.txt share/applications/brindle.desktop \
         share/icons/hicolor/scalable/apps/brindle.svg share/man/man6/brindle.6.gz \
         share/doc/brindle/README.md share/doc/brindle/LICENSE share/doc/brindle/copyright; do
  [ -s "$prefix/$f" ] || say_fail "not installed: $f"
done
for f in share/brindle/data/.complete share/brindle/data/Error.txt games/brindle; do
  [ -e "$prefix/$f" ] && say_fail "installed, but should not be: $f"
done
[ "$(find "$data" -type f ! -name .complete ! -name Error.txt | wc -l)" -eq "$(find "$prefix/share/brindle/data" -type f | wc -l)" ] ||
  say_fail "the installed data does not hold every file of $data"

mkdir -p "$work/elsewhere"
(cd "$work/elsewhere" && timeout 300 "$prefix/bin/brindle" --shots 1000 --out "$work/installed") >"$work/run.log" 2>&1 ||
  { say_fail "the installed program failed:"; cat "$work/run.log"; }
(cd "$work/elsewhere" && timeout 300 "$brindle" --data "$data" --shots 1000 --out "$work/build") >/dev/null 2>&1 ||
  say_fail "the build's program failed"
[ -e "$work/elsewhere/Error.txt" ] && say_fail "the installed program did not find its data"
cmp -s "$work/installed/1000.png" "$work/build/1000.png" || say_fail "the installed program's frame differs from the build's"
exit $fail
