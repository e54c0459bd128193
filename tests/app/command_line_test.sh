#!/usr/bin/env bash
# The command line as a user meets it: refused requests are one line on stderr with exit code 2 and
# render nothing; the data directory is found or named; output paths are checked before rendering;
# the README's run command starts the program.
#   command_line_test.sh BRINDLE DATA_DIR PROJECT_DIR BUILD_DIR
set -u
brindle=$1 data=$2 project=$3 build=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_AUDIODRIVER=dummy
unset DISPLAY WAYLAND_DISPLAY
fail=0
say_fail() { echo "FAIL: $*"; fail=1; }

# Refused command lines: exit code, one stderr line, and a word it must contain.
while IFS='|' read -r code words args; do
  [ -z "$code" ] && continue
  # shellcheck disable=SC2086
  (cd "$work" && timeout 60 "$brindle" $args) >"$work/out" 2>"$work/err"
  rc=$?
  lines=$(wc -l <"$work/err")
  if [ "$rc" -ne "$code" ] || [ "$lines" -ne 1 ] || ! grep -q -- "$words" "$work/err"; then
    say_fail "'$args': exit $rc (want $code), $lines stderr lines, want '$words':"; cat "$work/err"
  fi
done <<EOF_CASES
2|does not exist|--data /nonexistent/brindle-data --shots 0 --out $work/a
2|does not exist|--data=/nonexistent/brindle-data
2|past the end|--shots 1000,999999 --out $work/b
2|203070|--start 203071
2|203070|--start=999999 --window
2|unknown option|--bogus
2|takes no value|--window=yes
1|cannot|--contact-sheet /proc/brindle/sheet.png
1|cannot|--shots 0 --out /proc/brindle-shots
EOF_CASES
for d in a b; do [ -e "$work/$d" ] && say_fail "a refused run left $work/$d behind"; done

# --option=value is accepted.
(cd "$work" && timeout 300 "$brindle" --data="$data" --start=5000 --shots=5000 --out="$work/eq") >/dev/null 2>&1 ||
  say_fail "--option=value run failed"
[ -s "$work/eq/5000.png" ] || say_fail "--option=value run wrote no 5000.png"

# Started from an empty folder without --data: the program finds the build's data beside itself.
mkdir -p "$work/empty"
(cd "$work/empty" && timeout 300 "$brindle" --shots 0 --out "$work/found") >"$work/found.log" 2>&1 ||
  say_fail "run from an empty folder failed"
[ -e "$work/empty/Error.txt" ] && say_fail "the build's data was not found from an empty folder"

# A data folder with nothing in it: one summary line naming where it looked, Error.txt written, exit 0.
mkdir -p "$work/nodata" "$work/bin"
cp "$brindle" "$work/bin/brindle"  # away from the build's data
(cd "$work/nodata" && timeout 300 "$work/bin/brindle" --shots 0 --out "$work/nodata-shots") >"$work/nd.out" 2>"$work/nd.err"
rc=$?
if [ $rc -ne 0 ] || ! grep -q -- "--data DIR" "$work/nd.err" || ! grep -q "$work/nodata" "$work/nd.err" ||
   [ "$(grep -c 'brindle: ' "$work/nd.err")" -ne 2 ]; then  # the summary and the progress line
  say_fail "empty data folder: exit $rc, stderr:"; cat "$work/nd.err"
fi
[ -s "$work/nodata/Error.txt" ] || say_fail "empty data folder: no Error.txt"

# A keyless camera file is said once on stderr.
mkdir -p "$work/nocam"
cp -a "$data/." "$work/nocam/"
rm -f "$work/nocam/Error.txt"
: >"$work/nocam/camera.txt"
(cd "$work" && timeout 300 "$brindle" --data "$work/nocam" --shots 0 --out "$work/nocam-shots") >/dev/null 2>"$work/nc.err"
if [ "$(grep -c 'camera' "$work/nc.err")" -ne 1 ] || ! grep -q "0 keys" "$work/nc.err"; then
  say_fail "empty camera.txt:"; cat "$work/nc.err"
fi

# The README's run command: builds if needed, then starts the program (from any folder).
(cd "$work" && BRINDLE_BUILD_DIR="$build" timeout 600 "$project/run.sh" --version) >"$work/run.out" 2>"$work/run.err"
rc=$?
if [ $rc -ne 0 ] || ! grep -q "^brindle " "$work/run.out"; then
  say_fail "./run.sh --version: exit $rc"; tail -n 5 "$work/run.err"; cat "$work/run.out"
fi
exit $fail
