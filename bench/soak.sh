#!/usr/bin/env bash
# soak.sh: resident memory of the program over whole runs, sampled from outside every half second.
#
#   bench/soak.sh [BUILD_DIR] [WINDOW_START_MS] [HEADLESS_FPS]
#
# 1. The show in a window under Xvfb (dummy sound) from WINDOW_START_MS (default 190000) to its end,
#    twice in a row.
# 2. The whole show headless at HEADLESS_FPS (default 4) on the virtual clock (--shots 203070).
# For each run: the resident size once a quarter of the run has gone by (loading is over by then), the
# highest after that, the last one, and the growth from the quarter mark to the end. A run that grows
# by 20 MB or more after its quarter mark fails the script.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
window_start=${2:-190000}
fps=${3:-4}
brindle=$build/brindle
data=$build/data
[ -x "$brindle" ] || { echo "soak: build the program first ($brindle missing)" >&2; exit 2; }
[ -d "$data" ] || { echo "soak: build the data first ($data missing)" >&2; exit 2; }
command -v xvfb-run >/dev/null || { echo "soak: xvfb-run is missing (apt-get install xvfb)" >&2; exit 2; }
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

# Samples the resident size (kB) of the brindle process under $2, every half second until it ends,
# into $1.
sample() {
  local out=$1 root=$2 pid="" i
  for i in $(seq 1 400); do
    pid=$(find_brindle "$root") && break
    sleep 0.05
  done
  [ -n "$pid" ] || return 0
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

for n in 1 2; do
  run "window from $window_start ($n)" \
    xvfb-run -a -s "-screen 0 1024x768x24" "$brindle" --data "$data" --window --start "$window_start"
done
run "headless whole show, $fps fps" "$brindle" --data "$data" --fps "$fps" --shots 203070 --out "$work/shots"
exit $status
