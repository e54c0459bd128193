#!/usr/bin/env bash
# Installs what brindle needs on Debian 12 (only the packages that are missing), then configures and
# builds it. Usage: scripts/setup.sh [run|test]   (test also installs what the tests need)
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-run}
packages=(build-essential cmake pkg-config
  libsdl2-dev libx11-dev libmpg123-dev libmp3lame-dev libjpeg62-turbo-dev libpng-dev zlib1g-dev
  libfreetype-dev libfontconfig-dev fonts-liberation fonts-dejavu-core
  libegl-dev libgl-dev libopengl-dev libegl-mesa0 libgl1-mesa-dri
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev)
if [ "$mode" = test ]; then
  packages+=(libgtest-dev libassimp-dev xvfb xauth xdotool file ccache
    parallel  # captures in parts (scripts/capture-parallel.sh)
    clang-14 libclang-rt-14-dev)  # the fuzz targets (scripts/fuzz.sh)
  # The web build and its tests (scripts/build-web.sh, scripts/ci/web.sh). A command already on the PATH
  # (Node.js from elsewhere, with its own npm) counts as installed.
  tools=(emcc:emscripten chromium:chromium node:nodejs npm:npm)
  for t in "${tools[@]}"; do
    command -v "${t%%:*}" >/dev/null || packages+=("${t#*:}")
  done
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "brindle: installing ${missing[*]}" >&2
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

build=${BRINDLE_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ "$mode" = run ]; then
  # The program and its data only; the tests are built by `./test.sh`.
  cmake --build "$build" -j"$(nproc)" --target brindle data
else
  cmake --build "$build" -j"$(nproc)"
fi
