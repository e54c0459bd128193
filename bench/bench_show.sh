#!/bin/sh
# bench_show.sh: the show's frame-time bench (see bench_show.cpp for what each column means).
#
#   bench/bench_show.sh [BUILD_DIR] [bench_show options...]
#
# Renders the whole show headless at 800x600 on a 60 fps virtual clock with the build's data
# (BUILD_DIR/data), prints the table and writes it as JSON to BUILD_DIR/bench_show.json. Pass
# --scene N (or --from MS --to MS) to measure a part, --no-floor to skip the second (floor) pass.
# The machine's load is printed with the table: quote it with every figure.
set -eu
build=${1:-build}
[ $# -gt 0 ] && shift
bench="$build/bench/bench_show"
[ -x "$bench" ] || { echo "bench_show.sh: build the bench_show target first ($bench missing)" >&2; exit 2; }
[ -d "$build/data" ] || { echo "bench_show.sh: build the data target first ($build/data missing)" >&2; exit 2; }
echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg), llvmpipe threads ${LP_NUM_THREADS:-default}"
exec "$bench" "$build/data" --json "$build/bench_show.json" "$@"
