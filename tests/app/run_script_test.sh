#!/usr/bin/env bash
# ./run.sh's every-day path and its builds, on a scratch copy of the project with stand-ins for cmake,
# dpkg-query, apt-get and the program (each logs its call): with everything up to date the program
# starts at once and nothing else runs or prints; a changed, added or removed source, a missing
# program, a newly installed or removed package make it set up again, in one line per stage; a failed
# build names its log, shows the error and starts nothing.
#   run_script_test.sh PROJECT_DIR
set -u
project=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
say_fail() { echo "FAIL: $*"; fail=1; }

root="$work/project"
mkdir -p "$root/scripts" "$root/src/app" "$root/tools/assetgen" "$work/bin"
cp "$project/run.sh" "$root/"
cp "$project/scripts/setup.sh" "$root/scripts/"
echo "project(x)" >"$root/CMakeLists.txt"
echo "int main() {}" >"$root/src/app/main.cpp"
echo "// generator" >"$root/tools/assetgen/main.cpp"
calls="$work/calls"

# The stand-ins. cmake --build makes the program (a script that logs its start) and the data's mark,
# or fails with a compiler's error when BUILD_FAILS is set, and edits the file EDIT_DURING_BUILD
# names, when set, while it builds; dpkg-query reports every package installed but those in MISSING.
cat >"$work/bin/cmake" <<'EOF'
#!/usr/bin/env bash
echo "cmake $*" >>"$CALLS"
echo "some compiler output"
if [ "$1" = --build ]; then
  if [ -n "${BUILD_FAILS:-}" ]; then echo "src/app/main.cpp:1:1: error: expected something"; exit 2; fi
  mkdir -p "$2/data"
  if [ -n "${EDIT_DURING_BUILD:-}" ]; then echo "// edit" >>"$EDIT_DURING_BUILD"; fi
  printf '#!/bin/sh\necho "program $*" >>"%s"\necho "brindle 1.0.0"\n' "$CALLS" >"$2/brindle"
  chmod +x "$2/brindle"
  touch "$2/data/.complete"
else
  while [ $# -gt 0 ]; do [ "$1" = -B ] && mkdir -p "$2" && touch "$2/CMakeCache.txt" "$2/Makefile"; shift; done
fi
EOF
cat >"$work/bin/dpkg-query" <<'EOF'
#!/usr/bin/env bash
echo "dpkg-query $*" >>"$CALLS"
shift 2  # -W -f=FORMAT
status=0
for p in "$@"; do
  case " ${MISSING:-} " in
    *" $p "*) echo "dpkg-query: no packages found matching $p" >&2; status=1 ;;  # as dpkg-query does
    *) echo "ii  $p" ;;
  esac
done
exit $status
EOF
cat >"$work/bin/apt-get" <<'EOF'
#!/usr/bin/env bash
echo "apt-get $*" >>"$CALLS"
EOF
printf '#!/usr/bin/env bash\nexec "$@"\n' >"$work/bin/sudo"  # when the test is not run as root
chmod +x "$work/bin/"*
export PATH="$work/bin:$PATH" CALLS="$calls"
unset DISPLAY WAYLAND_DISPLAY BRINDLE_BUILD_DIR

# The sources were written long ago (older than any stamp, and than the machine's package list).
age_sources() { find "$root/CMakeLists.txt" "$root/src" "$root/tools" "$root/scripts" -exec touch -d 2001-01-01 {} +; }
# run_case NAME: ./run.sh --version from another folder; its stderr in $work/err, the calls in $calls.
run_case() {
  : >"$calls"
  (cd "$work" && "$root/run.sh" --version) >"$work/out" 2>"$work/err"
  rc=$?
}
expect_fast() {
  if [ $rc -ne 0 ] || [ -s "$work/err" ] || [ "$(cat "$calls")" != "program --version" ]; then
    say_fail "$1: want the program started at once and nothing else; exit $rc, stderr:"
    cat "$work/err"
    echo "calls:"; cat "$calls"
  fi
}
expect_build() {
  if [ $rc -ne 0 ] || ! grep -q "^cmake --build" "$calls" || [ "$(tail -n 1 "$calls")" != "program --version" ] ||
     ! grep -q "^brindle 1.0.0" "$work/out"; then
    say_fail "$1: want a build, then the program; exit $rc, calls:"; cat "$calls"
  fi
  if grep -q "compiler output" "$work/err" || grep -qv "^brindle: " "$work/err"; then
    say_fail "$1: want only the stage lines on stderr, got:"; cat "$work/err"
  fi
  grep -q "compiler output" "$root/build/setup.log" || say_fail "$1: the build's output is not in build/setup.log"
}

# The first run configures and builds, in stages.
age_sources
run_case
expect_build "first run"
grep -q "^brindle: configuring" "$work/err" || say_fail "first run: no 'configuring' stage"
grep -q "^brindle: building" "$work/err" || say_fail "first run: no 'building' stage"

# Nothing changed: at once, twice.
run_case
expect_fast "nothing changed"
run_case
expect_fast "nothing changed, again"

# Every kind of change to what the program is built from, each alone.
while IFS='|' read -r name change; do
  [ -z "$name" ] && continue
  (cd "$root" && eval "$change")
  run_case
  expect_build "$name"
  grep -q "^brindle: configuring" "$work/err" && say_fail "$name: configured again (the build system does that)"
  run_case
  expect_fast "$name, then nothing changed"
done <<'EOF_CHANGES'
a source edited|echo "// edit" >>src/app/main.cpp
a source added|echo "int f();" >src/app/new.h
a source removed|rm src/app/new.h
the data generator edited|echo "// edit" >>tools/assetgen/main.cpp
the top CMakeLists.txt edited|echo "# edit" >>CMakeLists.txt
the package list edited|echo "# edit" >>scripts/setup.sh
the program deleted|rm build/brindle
the data's mark deleted|rm build/data/.complete
a package installed or removed since|touch -d 2001-01-02 build/setup.stamp
EOF_CHANGES

# A source edited while the build ran: that build may not have seen it, so the next run builds again.
echo "// edit" >>"$root/src/app/main.cpp"
EDIT_DURING_BUILD="$root/src/app/main.cpp" run_case
expect_build "a source edited during the build"
run_case
expect_build "the run after a source was edited during the build"

# A package missing: installed (through apt-get), then the build.
touch -d 2001-01-02 "$root/build/setup.stamp"
MISSING="libsdl2-dev fonts-liberation" run_case
expect_build "missing packages"
if ! grep -q "^apt-get install .*libsdl2-dev fonts-liberation" "$calls"; then
  say_fail "missing packages: not installed; calls:"; cat "$calls"
fi
grep -q "^brindle: installing packages: libsdl2-dev fonts-liberation" "$work/err" ||
  say_fail "missing packages: no stage line naming them"

# A failed build: the error and the log named, exit 1, the program not started; the next run tries again.
echo "// broken" >>"$root/src/app/main.cpp"
BUILD_FAILS=1 run_case
if [ $rc -ne 1 ] || grep -q "^program" "$calls" || ! grep -q "error: expected something" "$work/err" ||
   ! grep -q "FAILED building.*$root/build/setup.log" "$work/err"; then
  say_fail "failed build: exit $rc, stderr:"; cat "$work/err"
fi
run_case
expect_build "after a failed build"
exit $fail
