#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ (clang, libFuzzer, AddressSanitizer + UndefinedBehaviorSanitizer) in
# build-fuzz/ and runs each for SECONDS, one after another, niced, one job at a time.
#
# Usage: scripts/fuzz.sh SECONDS [TARGET...]     (targets: the folders of fuzz/corpus; default all)
#        scripts/fuzz.sh --merge [TARGET...]
#
# Each target starts from its seeds (fuzz/corpus/TARGET), its kept regressions (fuzz/regressions/TARGET)
# and the corpus it grew in earlier runs (build-fuzz/corpus/TARGET, kept between runs). Its log is
# build-fuzz/logs/TARGET.log. A finding (crash, leak, timeout, out-of-memory) is written under
# build-fuzz/findings/TARGET/; the script prints the path of every new one and exits 1. Replay one with
# build-fuzz/fuzz/fuzz_TARGET FILE; the finding's bytes are printed too (base64), for one found elsewhere.
#
# --merge keeps what a campaign found: the inputs of build-fuzz/corpus/TARGET of at most 16 KiB that
# reach code the kept corpus (fuzz/corpus/TARGET) does not are added to it, named by their SHA-1 (so an
# input is never kept twice). Commit what it adds.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

merge=0
if [ "${1:-}" = --merge ]; then
  merge=1
  seconds=0
elif [ $# -lt 1 ] || ! [[ $1 =~ ^[0-9]+$ ]] || [ "$1" -lt 1 ]; then
  echo "usage: scripts/fuzz.sh SECONDS [TARGET...] | --merge [TARGET...]" >&2
  exit 2
else
  seconds=$1
fi
shift
if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for d in fuzz/corpus/*/; do targets+=("$(basename "$d")"); done
fi

cc=${CC:-clang-14}
cxx=${CXX:-clang++-14}
if ! command -v "$cxx" >/dev/null; then
  echo "brindle: $cxx not found: install clang-14 and libclang-rt-14-dev (scripts/setup.sh test)" >&2
  exit 2
fi
build=${BRINDLE_FUZZ_BUILD_DIR:-build-fuzz}
CC=$cc CXX=$cxx cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINDLE_FUZZ=ON \
  -DBUILD_TESTING=OFF -DBRINDLE_BUILD_DATA=OFF >/dev/null
nice -n 10 cmake --build "$build" --target fuzz_all -j2 >/dev/null
build=$(cd "$build" && pwd)

status=0
if [ "$merge" -eq 1 ]; then
  for t in "${targets[@]}"; do
    binary=$build/fuzz/fuzz_$t
    grown=$build/corpus/$t
    if [ ! -x "$binary" ] || [ ! -d "fuzz/corpus/$t" ]; then
      echo "brindle: no fuzz target '$t'" >&2
      status=2
      continue
    fi
    [ -d "$grown" ] || { echo "$t: nothing grown yet (run scripts/fuzz.sh SECONDS first)" >&2; continue; }
    small=$(mktemp -d)
    mkdir -p "$build/logs"
    find "$grown" -maxdepth 1 -type f -size -16385c -exec cp -t "$small" {} +
    before=$(ls "fuzz/corpus/$t" | wc -l)
    "$binary" -merge=1 -timeout=30 -rss_limit_mb=2048 "$root/fuzz/corpus/$t" "$small" >"$build/logs/$t.merge.log" 2>&1 ||
      { echo "$t: merge failed (log: $build/logs/$t.merge.log)" >&2; status=1; }
    rm -rf "$small"
    echo "$t: $(( $(ls "fuzz/corpus/$t" | wc -l) - before )) inputs added to fuzz/corpus/$t" >&2
  done
  exit $status
fi
for t in "${targets[@]}"; do
  binary=$build/fuzz/fuzz_$t
  if [ ! -x "$binary" ] || [ ! -d "fuzz/corpus/$t" ]; then
    echo "brindle: no fuzz target '$t'" >&2
    status=2
    continue
  fi
  corpus=$build/corpus/$t
  findings=$build/findings/$t
  logs=$build/logs/$t
  mkdir -p "$corpus" "$findings" "$logs"
  inputs=("$corpus" "$root/fuzz/corpus/$t")
  [ -d "fuzz/regressions/$t" ] && inputs+=("$root/fuzz/regressions/$t")
  options=(-jobs=1 -workers=1 -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -max_len=65536
           -artifact_prefix="$findings/" -print_final_stats=1)
  [ -f "fuzz/dict/$t.dict" ] && options+=(-dict="$root/fuzz/dict/$t.dict")

  before=$(ls "$findings")
  echo "== $t: $seconds s" >&2
  # -jobs=1 writes the fuzzer's output to fuzz-0.log in the working directory.
  (cd "$logs" && rm -f fuzz-0.log && nice -n 10 "$binary" "${options[@]}" "${inputs[@]}" >/dev/null 2>&1) || true
  [ -f "$logs/fuzz-0.log" ] && mv "$logs/fuzz-0.log" "$build/logs/$t.log"

  log=$build/logs/$t.log
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" 2>/dev/null | tail -1 | grep -o '[0-9]*$' || true)
  last=$(grep -E '^#[0-9]+' "$log" 2>/dev/null | tail -1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  corp=$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' <<<"$last")
  echo "$t: ${execs:-?} executions, coverage ${cov:-?} edges, ${ft:-?} features, corpus ${corp:-?} inputs" >&2

  after=$(ls "$findings")
  new=$(comm -13 <(sort <<<"$before") <(sort <<<"$after") | grep -E '^(crash|leak|timeout|oom)-' || true)
  if [ -n "$new" ]; then
    status=1
    while read -r f; do
      echo "FINDING $t: $findings/$f ($(stat -c %s "$findings/$f") bytes)" >&2
      # The input itself, so that a finding on a machine that is gone (CI) can still be replayed:
      # base64 of it (decode with base64 -d), and the first bytes as hex.
      if [ "$(stat -c %s "$findings/$f")" -le 65536 ]; then
        echo "input (base64):" >&2
        base64 -w 100 "$findings/$f" >&2
      fi
      od -A x -t x1z -v "$findings/$f" | head -n 16 >&2
    done <<<"$new"
    grep -m3 -E 'ERROR: |broken promise|runtime error|#[0-9]+ 0x.* in ' "$log" >&2 || true
  fi
done
exit $status
