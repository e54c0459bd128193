#!/usr/bin/env bash
# The frame loop in a real window under Xvfb with the dummy audio driver:
#  1. started near the end, the show ends by itself with exit code 0;
#  2. Escape ends it with exit code 0;
#  3. with no display, it exits non-zero with a one-line message;
#  4. --shots writes 800x600 PNG files without any display.
set -u
brindle=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_AUDIODRIVER=dummy
fail=0

# 1. Plays to the end (about 170 ms of show, plus start-up).
start=$(date +%s)
timeout 120 bash -c "cd '$work' && SDL_AUDIODRIVER=dummy xvfb-run -a -s '-screen 0 1024x768x24' '$brindle' --window --start 202900" \
  >"$work/end.log" 2>&1
rc=$?
if [ $rc -ne 0 ]; then echo "end of show: exit code $rc"; cat "$work/end.log"; fail=1; fi
echo "end of show: exit $rc after $(( $(date +%s) - start )) s"

# 2. Escape: wait for the window, press Escape, expect exit code 0.
cat >"$work/escape.sh" <<EOS
cd "$work"
"$brindle" --window --start 1000 &
pid=\$!
for i in \$(seq 1 600); do
  if xdotool search --onlyvisible --name Tesvar_Team_Test_Brindle >/dev/null 2>&1; then break; fi
  sleep 0.1
done
sleep 1
wid=\$(xdotool search --onlyvisible --name Tesvar_Team_Test_Brindle | head -n 1)
xdotool windowfocus --sync "\$wid" 2>/dev/null
xdotool key Escape
for i in \$(seq 1 300); do
  if ! kill -0 \$pid 2>/dev/null; then break; fi
  sleep 0.1
done
if kill -0 \$pid 2>/dev/null; then kill \$pid; echo "still running after Escape"; exit 3; fi
wait \$pid
EOS
timeout 120 xvfb-run -a -s "-screen 0 1024x768x24" bash "$work/escape.sh" >"$work/esc.log" 2>&1
rc=$?
if [ $rc -ne 0 ]; then echo "escape: exit code $rc"; cat "$work/esc.log"; fail=1; fi

# 3. No display at all.
( cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY timeout 60 "$brindle" --window ) >"$work/nodisp.out" 2>"$work/nodisp.err"
rc=$?
lines=$(wc -l <"$work/nodisp.err")
if [ $rc -eq 0 ] || [ "$lines" -ne 1 ] || ! grep -q "display" "$work/nodisp.err"; then
  echo "no display: exit $rc, stderr:"; cat "$work/nodisp.err"; fail=1
fi

# 4. Headless shots.
( cd "$work" && env -u DISPLAY timeout 300 "$brindle" --shots 0,1000 --out "$work/shots" ) >"$work/shots.log" 2>&1
rc=$?
for t in 0 1000; do
  f="$work/shots/$t.png"
  if [ $rc -ne 0 ] || [ ! -f "$f" ] || ! file "$f" | grep -q "800 x 600"; then
    echo "shots: exit $rc, $f missing or not 800x600"; cat "$work/shots.log"; fail=1
  fi
done
exit $fail
