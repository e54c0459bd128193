#!/usr/bin/env bash
# --join as a user meets it: captures that cannot be joined (missing, damaged, not brindle captures, of
# another rate or size, not following on) are refused in one stderr line that names the capture at
# fault, with a non-zero exit code and nothing left under the name; good ones join in one closing line.
#   join_command_test.sh BRINDLE DATA_DIR
set -u
brindle=$1 data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
say_fail() { echo "FAIL: $*"; fail=1; }

# Two tenths of a second at 20 fps, in halves of two frames, and captures that do not fit them.
capture() {
  local name=$1
  shift
  "$brindle" --data "$data" --capture "$work/$name" --start 31000 "$@" 2>"$work/err" ||
    { say_fail "capture $name:"; cat "$work/err"; }
}
capture a.mkv --from 31000 --to 31100 --fps 20
capture b.mkv --from 31100 --to 31200 --fps 20
capture gap.mkv --from 31150 --to 31200 --fps 20
capture overlap.mkv --from 31050 --to 31200 --fps 20
capture b10fps.mkv --from 31100 --to 31200 --fps 10
capture b640.mkv --from 31100 --to 31200 --fps 20 --size 640x480
# Cut in its first picture; its record renamed or of another format; no video at all.
head -c "$(($(stat -c %s "$work/b.mkv") / 2))" "$work/b.mkv" >"$work/cut.mkv"
LC_ALL=C sed 's/BRINDLE_CAPTURE/OTHER_CAPTURE_X/' "$work/b.mkv" >"$work/untagged.mkv"
LC_ALL=C sed 's/v1 from=/v9 from=/' "$work/b.mkv" >"$work/v9.mkv"
head -c 4096 /dev/urandom >"$work/noise.mkv"
out=$work/joined.mp4

# Refused or failed: the exit code, one stderr line with the words it must contain, no file left.
while IFS='|' read -r code words args; do
  [ -z "$code" ] && continue
  # shellcheck disable=SC2086
  "$brindle" --data "$data" $args >"$work/out" 2>"$work/err"
  rc=$?
  lines=$(wc -l <"$work/err")
  if [ "$rc" -ne "$code" ] || [ "$lines" -ne 1 ] || ! grep -qF -- "$words" "$work/err"; then
    say_fail "'$args': exit $rc (want $code), $lines stderr lines, want '$words':"; cat "$work/err"
  fi
  ls "$out"* >/dev/null 2>&1 && { say_fail "'$args' left a file:"; ls -la "$work"; rm -f "$out"*; }
done <<EOF_CASES
2|missing.mkv: No such file or directory|--join $out $work/a.mkv $work/missing.mkv
1|cut.mkv is damaged|--join $out $work/a.mkv $work/cut.mkv
2|untagged.mkv is not a brindle capture|--join $out $work/a.mkv $work/untagged.mkv
2|v9.mkv has a capture record this brindle cannot read|--join $out $work/a.mkv $work/v9.mkv
2|noise.mkv: Invalid data|--join $out $work/a.mkv $work/noise.mkv
2|b10fps.mkv is 10 fps at 800x600, $work/a.mkv is 20 fps|--join $out $work/a.mkv $work/b10fps.mkv
2|b640.mkv is 20 fps at 640x480|--join $out $work/a.mkv $work/b640.mkv
2|gap.mkv starts at 31150 ms, $work/a.mkv ends at 31100 ms: a gap of 50 ms|--join $out $work/a.mkv $work/gap.mkv
2|overlap.mkv starts at 31050 ms, $work/a.mkv ends at 31100 ms: they overlap by 50 ms|--join $out $work/a.mkv $work/overlap.mkv
2|a.mkv starts at 31000 ms, $work/b.mkv ends at 31200 ms|--join $out $work/b.mkv $work/a.mkv
2|wants the captures to join after it|--join $out
2|(name it .mp4 or .mkv)|--join $work/joined.avi $work/a.mkv $work/b.mkv
2|leave out the other options|--join $out $work/a.mkv $work/b.mkv --fps 20
2|unexpected argument|$work/a.mkv
EOF_CASES

# The joined file may not be one of its parts (by any name of it): refused, the part left as it was.
sum=$(md5sum <"$work/a.mkv")
ln -s a.mkv "$work/link.mkv"
for target in "$work/a.mkv" "$work/link.mkv" "$work/./a.mkv"; do
  "$brindle" --data "$data" --join "$target" "$work/a.mkv" "$work/b.mkv" >"$work/out" 2>"$work/err"
  rc=$?
  if [ "$rc" -ne 2 ] || [ "$(wc -l <"$work/err")" -ne 1 ] || ! grep -qF "one of the captures it joins" "$work/err"; then
    say_fail "--join $target over its part: exit $rc:"; cat "$work/err"
  fi
done
[ "$(md5sum <"$work/a.mkv")" = "$sum" ] || say_fail "a join over its part changed the part"
rm -f "$work/link.mkv"

# The halves join, --join=OUT as well, in one closing line.
"$brindle" --data "$data" --join="$out" "$work/a.mkv" "$work/b.mkv" >"$work/out" 2>"$work/err"
rc=$?
if [ "$rc" -ne 0 ] || [ "$(wc -l <"$work/err")" -ne 1 ] ||
   ! grep -qF "joined 2 captures into $out: 4 frames (0.2 s of video at 20 fps, 800x600, 31000 to 31200 ms)" "$work/err"; then
  say_fail "join: exit $rc:"; cat "$work/err"
fi
[ -s "$out" ] || say_fail "join: no file"
[ -z "$(ls "$out".tmp* 2>/dev/null)" ] || say_fail "join left its temporary file"

[ $fail -eq 0 ] && echo "join command: all checks passed"
exit $fail
