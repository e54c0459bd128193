#!/usr/bin/env bash
# The player's keys in a real window under Xvfb, driven by xdotool, observed through --verbose:
#  1. --window: Space pauses and the show time stands until Space again; Right lands 5 s on and the clock
#     goes on from there; L loops the scene, back at its start when its end comes; F goes to full screen
#     and back; Q quits with 0.
#  2. full screen without options: the player's keys do nothing, Escape ends the show with 0.
#  3. full screen with --controls: the keys work there too.
set -u
brindle=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_AUDIODRIVER=dummy

# The commands run inside the X server: start the program, wait for its window, take the keys.
cat >"$work/lib.sh" <<'EOS'
log=$WORK/stderr.log
start() {
  cd "$WORK"
  "$BRINDLE" "$@" 2>"$log" &
  pid=$!
  for i in $(seq 1 600); do
    if xdotool search --onlyvisible --name Tesvar_Team_Test_Brindle >/dev/null 2>&1; then break; fi
    sleep 0.1
  done
  sleep 2  # loading: keys wait in the queue until the show plays
  wid=$(xdotool search --onlyvisible --name Tesvar_Team_Test_Brindle | head -n 1)
  xdotool windowfocus --sync "$wid" 2>/dev/null
}
# Waits up to SECONDS for the Nth line "brindle: TEXT T ms..." (TEXT an extended regex) and prints T;
# prints nothing when it did not come.
ms_of() {
  local text=$1 nth=$2 seconds=$3 line
  for i in $(seq 1 $((seconds * 10))); do
    line=$(grep -E "^brindle: $text [0-9]+ ms" "$log" | sed -n "${nth}p")
    if [ -n "$line" ]; then echo "$line" | sed -E "s/^brindle: $text ([0-9]+) ms.*/\1/"; return; fi
    sleep 0.1
  done
}
# Waits up to SECONDS for a line that is exactly "brindle: TEXT"; false when it did not come.
said() {
  for i in $(seq 1 $(($2 * 10))); do
    grep -qxF "brindle: $1" "$log" && return 0
    sleep 0.1
  done
  return 1
}
fail() { echo "FAIL: $*"; cat "$log"; kill "$pid" 2>/dev/null; exit 1; }
finish() {
  for i in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then kill "$pid"; fail "still running after $1"; fi
  wait "$pid" || fail "exit code $? after $1"
}
EOS

# 1. In a window.
cat >"$work/window.sh" <<'EOS'
. "$WORK/lib.sh"
start --window --mute --start 40000 --verbose
xdotool key space
paused=$(ms_of "paused at" 1 10)
[ -n "$paused" ] || fail "Space: no pause"
sleep 1
xdotool key space
resumed=$(ms_of "playing from" 1 10)
[ "$resumed" = "$paused" ] || fail "paused at $paused, resumed at '$resumed': the time moved while paused"

xdotool key Right
target=$(ms_of "seek to" 1 10)
from=$(grep -E "^brindle: seek to" "$log" | head -n 1 | sed -E 's/.*\(from ([0-9]+) ms\)$/\1/')
[ -n "$target" ] && [ "$target" -eq $((from + 5000)) ] || fail "Right: seek to '$target' from '$from'"
sleep 0.5
xdotool key space
landed=$(ms_of "paused at" 2 10)
[ -n "$landed" ] && [ "$landed" -ge "$target" ] && [ "$landed" -lt $((target + 4000)) ] ||
  fail "after the seek to $target the clock read '$landed'"
xdotool key space

xdotool key 1  # a tenth of the show: 20307 ms, in scene 2 (11000 to 23000)
[ "$(ms_of "seek to" 2 10)" = 20307 ] || fail "1: no seek to 20307"
xdotool key l
said "loop scene 2 (11000 to 23000 ms)" 10 || fail "L: no loop of scene 2"
[ "$(ms_of "loop: back to" 1 20)" = 11000 ] || fail "the loop did not go back to the scene's start"
xdotool key l
said "loop off" 10 || fail "L again: the loop stayed"

xdotool key f
said "full screen" 10 || fail "F: no full screen"
xdotool key f
said "in a window" 10 || fail "F again: still full screen"
xdotool key q
finish Q
said quit 1 || fail "Q: no quit"
EOS

# 2. Full screen, as the show always was: Space and Right do nothing, Escape ends it.
cat >"$work/plain.sh" <<'EOS'
. "$WORK/lib.sh"
start --mute --start 40000 --verbose
xdotool key space Right l
sleep 1
xdotool key Escape
finish Escape
if grep -q "^brindle: \(paused\|seek\|loop\)" "$log"; then fail "a player's key acted without controls"; fi
EOS

# 3. Full screen with --controls.
cat >"$work/controls.sh" <<'EOS'
. "$WORK/lib.sh"
start --controls --mute --start 40000 --verbose
xdotool key space
[ -n "$(ms_of "paused at" 1 10)" ] || fail "--controls: no pause"
xdotool key q
finish Q
EOS

# One X server for the three runs. xvfb-run -a looks for a free display from 99 on, as every other
# xvfb-run -a started at the same moment does (other tests, other builds on the machine): start the
# search elsewhere.
cat >"$work/all.sh" <<'EOS'
status=0
for run in window plain controls; do
  timeout 180 bash "$WORK/$run.sh" >"$WORK/$run.out" 2>&1
  rc=$?
  if [ $rc -ne 0 ]; then echo "$run: exit $rc"; cat "$WORK/$run.out"; status=1; else echo "$run: ok"; fi
done
exit $status
EOS
WORK=$work BRINDLE=$brindle xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1024x768x24" bash "$work/all.sh"
