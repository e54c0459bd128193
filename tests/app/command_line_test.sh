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
2|cannot|--contact-sheet /proc/brindle/sheet.png
2|cannot|--shots 0 --out /proc/brindle-shots
2|in the folder /proc:|--shots 0 --out /proc
2|in the folder /proc:|--contact-sheet /proc/sheet.png
2|in the folder /proc:|--capture /proc/show.mp4 --to 100
2|is negative|--start -5
2|--from 5000 is after --to 1000|--capture $work/c.mp4 --from 5000 --to 1000
2|--to 999999 is past the end of the show (203070 ms)|--capture $work/c.mp4 --to 999999
2|name it .png|--contact-sheet $work/sheet.jpg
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

# --scenes: the timeline on stdout, exit 0.
"$brindle" --scenes >"$work/scenes.out" 2>"$work/scenes.err"
rc=$?
if [ $rc -ne 0 ] || [ "$(grep -c '^ *[0-9]\+ \+[0-9]\+ \+[0-9]\+  ' "$work/scenes.out")" -ne 10 ] || [ -s "$work/scenes.err" ]; then
  say_fail "--scenes: exit $rc:"; cat "$work/scenes.out" "$work/scenes.err"
fi

# Stopped by SIGTERM: exit 143 (Ctrl-C gives 130), one line, nothing left under the name.
# A shot into the fades with an empty cache draws their history for many seconds: stopped in the middle
# of that, within a second, without a picture.
for mode in capture shots fades; do
  cache=$work/term-cache-$mode
  mkdir -p "$cache"
  case $mode in
    capture) args="--capture $work/term.mp4 --from 30000 --to 40000" ;;
    shots) args="--shots 20000,40000,60000,80000,100000,120000,140000,160000 --out $work/term-shots" ;;
    fades) args="--shots 25000 --out $work/term-fades" ;;
  esac
  # shellcheck disable=SC2086
  (cd "$work" && BRINDLE_CACHE_DIR=$cache exec timeout 300 "$brindle" --data "$data" $args) >/dev/null 2>"$work/term.err" &
  pid=$!
  # The shots say each frame rendered; the capture and the shot into the fades are given a few seconds
  # (their progress shows on a terminal only).
  for _ in $(seq 1 600); do
    if [ $mode != shots ]; then sleep 4; break; fi
    grep -q "rendered" "$work/term.err" 2>/dev/null && break
    sleep 0.1
  done
  kill -TERM "$(pgrep -P $pid)" 2>/dev/null
  killed=$(date +%s%N)
  wait $pid
  rc=$?
  took_ms=$(( ($(date +%s%N) - killed) / 1000000 ))
  if [ $rc -ne 143 ] || ! grep -q "stopped by SIGTERM" "$work/term.err" || [ "$(grep -c 'stopped' "$work/term.err")" -ne 1 ]; then
    say_fail "$mode stopped by SIGTERM: exit $rc (want 143):"; cat "$work/term.err"
  fi
  [ "$took_ms" -le 2000 ] || say_fail "$mode took $took_ms ms to stop after SIGTERM"
done
[ -e "$work/term-fades/25000.png" ] && say_fail "the shot into the fades stopped by SIGTERM was written"
ls "$work"/term.mp4* >/dev/null 2>&1 && say_fail "a capture stopped by SIGTERM left a file"

# The soundtrack: a short one is said once with its length; a damaged one is a missing one (the
# capture is silent, with its note in the closing line).
music=Data/ZIC/TSV_Kovalo.mp3
for damage in short noise; do
  mkdir -p "$work/music-$damage"
  cp -a "$data/." "$work/music-$damage/"
  rm -f "$work/music-$damage/Error.txt" "$work/music-$damage/$music"
  if [ $damage = short ]; then
    head -c 400000 "$data/$music" >"$work/music-$damage/$music"  # about 16 s of music
  else
    head -c 65536 /dev/urandom >"$work/music-$damage/$music"
  fi
  (cd "$work" && timeout 300 "$brindle" --data "$work/music-$damage" --capture "$work/$damage.mkv" --from 20000 \
     --to 20100) >/dev/null 2>"$work/music.err"
  rc=$?
  case $damage in
    short) want="ends at 1[0-9][0-9][0-9][0-9] ms, before the video starts" ;;
    noise) want="silent: soundtrack Data.ZIC.TSV_Kovalo.mp3: " ;;
  esac
  if [ $rc -ne 0 ] || [ ! -s "$work/$damage.mkv" ] || [ "$(grep -c 'TSV_Kovalo' "$work/music.err")" -ne 1 ] ||
     ! grep -q "$want" "$work/music.err"; then
    say_fail "capture with a $damage soundtrack: exit $rc:"; cat "$work/music.err"
  fi
  [ -e "$work/music-$damage/Error.txt" ] && say_fail "a $damage soundtrack was listed in Error.txt"
done

# The README's run command: builds if needed, then starts the program (from any folder).
(cd "$work" && BRINDLE_BUILD_DIR="$build" timeout 600 "$project/run.sh" --version) >"$work/run.out" 2>"$work/run.err"
rc=$?
if [ $rc -ne 0 ] || ! grep -q "^brindle " "$work/run.out"; then
  say_fail "./run.sh --version: exit $rc"; tail -n 5 "$work/run.err"; cat "$work/run.out"
fi
exit $fail
