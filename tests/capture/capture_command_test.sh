#!/usr/bin/env bash
# --capture as a user meets it: refused requests are one line with exit code 2 before any rendering;
# Ctrl-C stops a capture with nothing left under the name; without a terminal, a finished capture says
# one line about where the file went; ./run.sh without a display offers the capture in one line.
#   capture_command_test.sh BRINDLE DATA_DIR PROJECT_DIR
set -u
brindle=$1 data=$2 project=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_AUDIODRIVER=dummy
unset DISPLAY WAYLAND_DISPLAY
fail=0
say_fail() { echo "FAIL: $*"; fail=1; }

mkdir -p "$work/dir.mp4"
# Refused: exit code 2, one stderr line with a word it must contain, nothing written, quickly.
while IFS='|' read -r words args; do
  [ -z "$words" ] && continue
  start=$(date +%s)
  # shellcheck disable=SC2086
  timeout 60 "$brindle" --data "$data" $args >"$work/out" 2>"$work/err"
  rc=$?
  lines=$(wc -l <"$work/err")
  if [ "$rc" -ne 2 ] || [ "$lines" -ne 1 ] || ! grep -q -- "$words" "$work/err"; then
    say_fail "'$args': exit $rc (want 2), $lines stderr lines, want '$words':"; cat "$work/err"
  fi
  [ $(( $(date +%s) - start )) -le 10 ] || say_fail "'$args' was refused only after rendering"
done <<EOF_CASES
mp4 or .mkv|--capture $work/clip.avi
mp4 or .mkv|--capture $work/clip
cannot write|--capture $work/missing/clip.mp4
is a directory|--capture $work/dir.mp4
leave nothing to capture|--capture $work/c.mp4 --from 5000 --to 5000
past the end of the show (203070 ms)|--capture $work/c.mp4 --to 300000
even sides|--capture $work/c.mp4 --size 801x600
go with --capture|--from 1000
cannot be combined|--capture $work/c.mp4 --shots 0 --out $work/s
EOF_CASES
[ -z "$(ls -A "$work" | grep -v -e '^out$' -e '^err$' -e '^dir.mp4$')" ] || { say_fail "refused captures left files:"; ls -la "$work"; }

# Ctrl-C in the middle: exit 130, says so in one line, and neither the file nor its temporary is left.
"$brindle" --data "$data" --capture "$work/stopped.mp4" --from 31000 --to 60000 >"$work/out" 2>"$work/err" &
pid=$!
for _ in $(seq 1 600); do
  ls "$work"/stopped.mp4.tmp* >/dev/null 2>&1 && break
  sleep 0.1
done
sleep 2
kill -INT "$pid"
wait "$pid"
rc=$?
[ "$rc" -eq 130 ] || say_fail "Ctrl-C: exit $rc, want 130"
grep -q "stopped by Ctrl-C" "$work/err" || { say_fail "Ctrl-C: no message"; cat "$work/err"; }
[ "$(wc -l <"$work/err")" -eq 1 ] || { say_fail "Ctrl-C: more than one line on stderr"; cat "$work/err"; }
ls "$work"/stopped.mp4* >/dev/null 2>&1 && { say_fail "Ctrl-C left a file:"; ls -la "$work"; }

# A short capture without a terminal: one closing line naming the file and the frames; a Matroska file.
timeout 600 "$brindle" --data "$data" --capture "$work/short.mkv" --from 31000 --to 31500 >"$work/out" 2>"$work/err"
rc=$?
[ "$rc" -eq 0 ] || { say_fail "short capture: exit $rc"; cat "$work/err"; }
[ -s "$work/short.mkv" ] || say_fail "short capture: no file"
if [ "$(wc -l <"$work/err")" -ne 1 ] || ! grep -q "wrote $work/short.mkv: 30 frames" "$work/err"; then
  say_fail "short capture: want one closing line:"; cat "$work/err"
fi

# ./run.sh with no display: one line that says so and offers the capture, at once (nothing is built).
start=$(date +%s)
(cd "$work" && timeout 60 "$project/run.sh" --window) >"$work/out" 2>"$work/err"
rc=$?
if [ "$rc" -eq 0 ] || [ "$(wc -l <"$work/err")" -ne 1 ] || ! grep -q "no display" "$work/err" ||
   ! grep -q -- "--capture show.mp4" "$work/err"; then
  say_fail "run.sh without a display: exit $rc, stderr:"; cat "$work/err"
fi
[ $(( $(date +%s) - start )) -le 5 ] || say_fail "run.sh without a display took more than 5 s"

[ $fail -eq 0 ] && echo "capture command: all checks passed"
exit $fail
