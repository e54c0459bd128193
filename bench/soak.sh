#!/usr/bin/env bash
# soak.sh: resident memory of the program over whole runs, sampled from outside every half second.
#
#   bench/soak.sh [BUILD_DIR] [WINDOW_START_MS] [HEADLESS_FPS] [LOOP_SECONDS] [LOOP_START_MS]
#   SOAK_RUNS="window headless loop" (default: all three)   XVFB_SERVERNUM=N (default: xvfb-run -a)
#   SOAK_KEEP=DIR: the loop's logs (the program's stderr, the sync log, the memory samples) are kept there
#
# 1. window: the show in a window under Xvfb (dummy sound) from WINDOW_START_MS (default 190000) to its
#    end, twice in a row.
# 2. headless: the whole show headless at HEADLESS_FPS (default 4) on the virtual clock (--shots 203070).
# 3. loop: the player's scene loop (the L key, sent with xdotool) in a window under Xvfb (dummy sound),
#    from LOOP_START_MS (default 111000, the rain of Scene 8, 39 s a pass) for LOOP_SECONDS (default
#    150; 7200 for the long soak), then Escape.
# For runs 1 and 2: the resident size once a quarter of the run has gone by (loading is over by then),
# the highest after that, the last one, and the growth from the quarter mark to the end. For the loop:
# the same from the first pass's end (the first "loop: back to" the player says). A run that grows by
# 20 MB or more after that mark fails the script.
# The loop also checks that the picture follows the music: the program writes, once a second, the show
# time of the frame it draws beside the sound device's own play position read at the same moment
# (BRINDLE_SYNC_LOG). The device's position is what it counts, not what a microphone would hear: the
# sample frames SDL's (dummy) device has taken from us, less the output latency we assume for its queue
# (two buffers of 1024 frames), carried on at the sample rate since its last callback for at most one
# buffer. Seconds where no device plays the show's music (the device's queue still holding what came
# before a seek, the device lost) are written "-" and counted apart. A sample more than 20 ms from the
# device, or fewer numbered samples than a third of the run's seconds, fails the script.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
window_start=${2:-190000}
fps=${3:-4}
loop_seconds=${4:-150}
loop_start=${5:-111000}
runs=${SOAK_RUNS:-window headless loop}
brindle=$build/brindle
data=$build/data
[ -x "$brindle" ] || { echo "soak: build the program first ($brindle missing)" >&2; exit 2; }
[ -d "$data" ] || { echo "soak: build the data first ($data missing)" >&2; exit 2; }
command -v xvfb-run >/dev/null || { echo "soak: xvfb-run is missing (apt-get install xvfb)" >&2; exit 2; }
case " $runs " in *" loop "*)
  command -v xdotool >/dev/null || { echo "soak: xdotool is missing (apt-get install xdotool)" >&2; exit 2; } ;;
esac
xvfb_server=(-a)
[ -n "${XVFB_SERVERNUM:-}" ] && xvfb_server=(-n "$XVFB_SERVERNUM")
export SDL_AUDIODRIVER=dummy
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

# The process named brindle among $1 and its descendants (xvfb-run starts it as a child).
find_brindle() {
  local pid=$1 child found
  [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = brindle ] && { echo "$pid"; return 0; }
  for child in $(pgrep -P "$pid" 2>/dev/null); do
    found=$(find_brindle "$child") && { echo "$found"; return 0; }
  done
  return 1
}

# The brindle process under $1, waited for up to 20 s while it starts.
wait_for_brindle() {
  local i
  for i in $(seq 1 400); do
    find_brindle "$1" && return 0
    sleep 0.05
  done
  return 1
}

# Samples the resident size (kB) of the brindle process under $2, every half second until it ends,
# into $1.
sample() {
  local out=$1 root=$2 pid
  pid=$(wait_for_brindle "$root") || return 0
  while [ -r "/proc/$pid/status" ]; do
    awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null >>"$out" || true
    sleep 0.5
  done
}

report() {
  local name=$1 samples=$2 seconds=$3
  awk -v name="$name" -v secs="$seconds" '
    { v[NR] = $1 }
    END {
      if (NR < 4) { printf "%-28s too short to judge (%d samples)\n", name, NR; exit 0 }
      q = int(NR / 4); if (q < 1) q = 1
      peak = 0; for (i = q; i <= NR; ++i) if (v[i] > peak) peak = v[i]
      growth = (v[NR] - v[q]) / 1024
      printf "%-28s %4d s  after a quarter %6.1f MB  peak after %6.1f MB  last %6.1f MB  growth %+5.1f MB\n",
             name, secs, v[q] / 1024, peak / 1024, v[NR] / 1024, growth
      exit (growth >= 20) ? 1 : 0
    }' "$samples"
}

run() {
  local name=$1
  shift
  local samples=$work/$name.rss begin
  : >"$samples"
  begin=$(date +%s)
  "$@" >"$work/$name.log" 2>&1 &
  local runner=$!
  sample "$samples" "$runner"
  if ! wait "$runner"; then
    echo "soak: $name failed" >&2
    tail -n 5 "$work/$name.log" >&2
    status=1
  fi
  report "$name" "$samples" $(( $(date +%s) - begin )) || status=1
}

# The loop run's sampler: as sample, each size into $1 before the first pass ends (the player's first
# "loop: back to" in $3) and into $2 after.
sample_loop() {
  local before=$1 after=$2 log=$3 root=$4 pid rss
  pid=$(wait_for_brindle "$root") || return 0
  while [ -r "/proc/$pid/status" ]; do
    rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null) || true
    if [ -n "$rss" ]; then
      if grep -q "loop: back to" "$log" 2>/dev/null; then echo "$rss" >>"$after"; else echo "$rss" >>"$before"; fi
    fi
    sleep 0.5
  done
}

# Inside the X server: the program from $loop_start with the sync log, L once its window is up, Escape
# after $loop_seconds (SIGTERM if it does not end).
loop_in_x() {
  local brindle=$1 data=$2 start=$3 seconds=$4 sync=$5 pid win
  BRINDLE_SYNC_LOG=$sync "$brindle" --data "$data" --window --verbose --start "$start" &
  pid=$!
  win=$(timeout 60 xdotool search --sync --name brindle | head -n 1) || { kill "$pid"; wait "$pid"; return 1; }
  sleep 2  # the first frame is drawn and the player takes keys
  xdotool windowfocus --sync "$win" key l
  sleep "$seconds"
  xdotool windowfocus "$win" key Escape 2>/dev/null || true
  for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && kill "$pid"
  wait "$pid"
}

loop_run() {
  local name="loop from $loop_start, ${loop_seconds} s" log=$work/loop.log sync=$work/sync.log begin
  : >"$work/loop.before"; : >"$work/loop.after"; : >"$log"
  { declare -f loop_in_x; echo 'loop_in_x "$@"'; } >"$work/loop_in_x.sh"
  begin=$(date +%s)
  xvfb-run "${xvfb_server[@]}" -s "-screen 0 1024x768x24" \
    bash "$work/loop_in_x.sh" "$brindle" "$data" "$loop_start" "$loop_seconds" "$sync" >"$log" 2>&1 &
  local runner=$!
  sample_loop "$work/loop.before" "$work/loop.after" "$log" "$runner"
  if ! wait "$runner"; then
    echo "soak: $name failed" >&2
    tail -n 5 "$log" >&2
    status=1
  fi
  local seconds=$(( $(date +%s) - begin ))
  grep -q "^brindle: loop scene" "$log" || { echo "soak: $name: the player never looped (no L taken)" >&2; status=1; }
  grep "sound device" "$log" >&2 || true
  awk -v name="$name" -v secs="$seconds" -v firstpass="$(wc -l <"$work/loop.before")" '
    { v[NR] = $1 }
    END {
      if (NR < 4) { printf "%-28s too short to judge (%d samples after the first pass)\n", name, NR; exit 1 }
      peak = 0; for (i = 1; i <= NR; ++i) if (v[i] > peak) peak = v[i]
      growth = (v[NR] - v[1]) / 1024
      printf "%-28s %4d s  first pass %4.1f s  after it %6.1f MB  peak after %6.1f MB  last %6.1f MB  growth %+5.1f MB\n",
             name, secs, firstpass / 2, v[1] / 1024, peak / 1024, v[NR] / 1024, growth
      exit (growth >= 20) ? 1 : 0
    }' "$work/loop.after" || status=1
  awk -v secs="$seconds" '
    $2 == "-" { ++absent; next }
    { gap = $1 - $2; if (gap < 0) gap = -gap; if (gap > worst) worst = gap; sum += gap; ++n; if (gap > 20) ++over }
    END {
      printf "%-28s %d samples, %d without the device; picture to device: mean %.1f ms, worst %.1f ms, over 20 ms: %d\n",
             "  sync", n, absent, n ? sum / n : 0, worst, over
      exit (over > 0 || n < secs / 3) ? 1 : 0
    }' "$sync" || status=1
  if [ -n "${SOAK_KEEP:-}" ]; then
    mkdir -p "$SOAK_KEEP" && cp "$sync" "$log" "$work/loop.before" "$work/loop.after" "$SOAK_KEEP"/ ||
      echo "soak: could not keep the loop's logs in $SOAK_KEEP" >&2
  fi
  return 0
}

case " $runs " in *" window "*)
  for n in 1 2; do
    run "window from $window_start ($n)" \
      xvfb-run "${xvfb_server[@]}" -s "-screen 0 1024x768x24" "$brindle" --data "$data" --window --start "$window_start"
  done ;;
esac
case " $runs " in *" headless "*)
  run "headless whole show, $fps fps" "$brindle" --data "$data" --fps "$fps" --shots 203070 --out "$work/shots" ;;
esac
case " $runs " in *" loop "*) loop_run ;; esac
exit $status
