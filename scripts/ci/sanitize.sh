#!/usr/bin/env bash
# The sanitizer run: an AddressSanitizer + UndefinedBehaviorSanitizer build (build-asan/) that runs the
# logic, layer, reader and device tests and then the whole show headless with the generated pack at a low
# frame rate. Any report from our code fails it; leaks proven to be inside system libraries are
# suppressed in tests/sanitizer/lsan.supp, each with its reason.
#   scripts/ci/sanitize.sh [FPS]     (FPS of the whole-show run, default 4)
# Expects the normal build (build/, with build/data) to exist: run ./test.sh or scripts/setup.sh first.
set -euo pipefail
cd "$(dirname "$0")/../.."
fps=${1:-4}
root=$(pwd)
data="$root/build/data"
[ -f "$data/.complete" ] || { echo "sanitize: no generated data in $data (run scripts/setup.sh first)" >&2; exit 1; }
build="$root/build-asan"
say() { echo "sanitize: $*" >&2; }

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINDLE_SANITIZE=ON -DBRINDLE_BUILD_DATA=OFF \
  -DBRINDLE_TEST_DATA_DIR="$data" >/dev/null
targets=(brindle test_unit test_assets test_clocks test_render test_show test_image test_mesh test_font test_device)
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}" >"$build.log" 2>&1 ||
  { tail -n 30 "$build.log" >&2; say "build failed"; exit 1; }

# intercept_tls_get_addr=0: the leak check at exit must not die of the runtime's own guess. GCC 12's
# sanitizer runtime (Debian 12's libasan.so.8) records each dynamic TLS block it sees through
# __tls_get_addr, and takes a block starting 16 bytes into a page for one of glibc 2.19 to 2.24, whose
# blocks had a 16-byte header: it reads the two words before the block as the block's size and start.
# Since glibc 2.25 (Debian 12 has 2.36) the block is a plain malloc chunk and those words are the
# allocator's chunk header, so the range recorded is garbage, and LeakSanitizer's tracer, scanning it
# after all tests passed, dies with SIGSEGV ("Tracer caught signal 11: addr=0x1120"). Whether the block
# (Mesa's dynamic TLS, allocated on the main thread while llvmpipe's threads allocate beside it) lands 16
# bytes into a page depends on the order of allocations, which is why it came by chance, on a busy
# machine. Newer runtimes (GCC 14, LLVM 17) ask the allocator instead of guessing. Without the
# interception the blocks are still scanned: they are heap chunks reachable from glibc's thread vector.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:abort_on_error=0:exitcode=99:intercept_tls_get_addr=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:exitcode=99"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizer/lsan.supp:print_suppressions=0"
export SDL_AUDIODRIVER=dummy

say "tests under the sanitizers"
for t in unit/test_unit assets/test_assets app/test_clocks render/test_render show/test_show image/test_image mesh/test_mesh \
  font/test_font device/test_device; do
  exe="$build/tests/$t"
  [ -x "$exe" ] || continue
  if ! (cd "$build/tests/${t%%/*}" && BRINDLE_DATA_DIR="$data" "$exe" --gtest_brief=1) >"$build/${t##*/}.log" 2>&1; then
    tail -n 40 "$build/${t##*/}.log" >&2
    say "FAILED: $t"
    exit 1
  fi
done

say "the whole show at $fps fps under the sanitizers"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
start=$(date +%s)
# A shot of every frame: one shot at the end would be reached by a seek that runs the frames before it
# without drawing them (or takes the picture from the cache); every frame is to be drawn here. No
# picture cache on disk either (an empty folder of its own).
shots=$(seq -s, 0 $(( 1000 / fps )) 203070)
if ! BRINDLE_CACHE_DIR="$out/cache" "$build/brindle" --data "$data" --fps "$fps" --shots "$shots" --out "$out" \
    >"$build/whole-show.log" 2>&1; then
  tail -n 40 "$build/whole-show.log" >&2
  say "FAILED: the whole show"
  exit 1
fi
say "passed ($(( $(date +%s) - start )) s for the whole show)"
