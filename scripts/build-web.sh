#!/usr/bin/env bash
# Builds brindle for web browsers into build-web/: index.html, brindle.js and brindle.wasm, and data/
# (the show's generated data, listed in data/manifest.json), ready for scripts/serve-web.sh.
#
# Needs Debian's emscripten and the desktop build's data generator (scripts/setup.sh test installs
# both). BRINDLE_DATA_DIR=DIR takes the data from DIR instead of generating it in build/data;
# BRINDLE_WEB_BUILD_DIR=DIR keeps emscripten's build folder there instead of build-web/cmake.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${BRINDLE_WEB_DIR:-$root/build-web}
build=${BRINDLE_BUILD_DIR:-$root/build}
webbuild=${BRINDLE_WEB_BUILD_DIR:-$out/cmake}
jobs=${BRINDLE_JOBS:-$(nproc)}
# Debian's emscripten runs its tools with the node first on the PATH, which may not see Debian's modules.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

if ! command -v emcmake >/dev/null; then
  echo "build-web: emscripten is missing (Debian: apt-get install emscripten, or scripts/setup.sh test)" >&2
  exit 1
fi

data=${BRINDLE_DATA_DIR:-}
if [ -z "$data" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j"$jobs" --target data
  data=$build/data
fi

# The same top-level build as the desktop's, under emscripten's toolchain (the platform modules' browser
# versions, the page, the layers and the page's program). A build folder made from another checkout is
# started afresh (ccache keeps the compiles).
if [ -f "$webbuild/CMakeCache.txt" ] &&
   ! grep -qx "CMAKE_HOME_DIRECTORY:INTERNAL=$root" "$webbuild/CMakeCache.txt"; then
  rm -rf "$webbuild"
fi
emcmake cmake -S "$root" -B "$webbuild" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$webbuild" -j"$jobs" --target brindle
mkdir -p "$out"
cp "$webbuild/brindle.js" "$webbuild/brindle.wasm" "$root/web/index.html" "$out/"

# The data, as the desktop program reads it, and the list the page fetches it by. Files a desktop run
# left there (its error log) and the generator's marker are not the show's.
rm -rf "$out/data.new"
mkdir -p "$out/data.new"
cp -a "$data/." "$out/data.new/"
rm -f "$out/data.new/.complete" "$out/data.new/Error.txt" "$out/data.new"/*.tmp
python3 - "$out/data.new" <<'PY'
import json, os, sys
root = sys.argv[1]
files = []
for folder, _, names in os.walk(root):
    for name in names:
        path = os.path.join(folder, name)
        files.append({'path': os.path.relpath(path, root).replace(os.sep, '/'), 'size': os.path.getsize(path)})
files.sort(key=lambda f: f['path'])
with open(os.path.join(root, 'manifest.json'), 'w') as f:
    json.dump({'files': files}, f, indent=0)
PY
rm -rf "$out/data"
mv "$out/data.new" "$out/data"

size() { du -cb "$@" | tail -1 | cut -f1; }
echo "build-web: $out ready: program $(( $(size "$out/brindle.js" "$out/brindle.wasm") / 1024 )) KiB, data $(( $(size "$out/data") / 1024 / 1024 )) MiB; serve it with scripts/serve-web.sh" >&2
