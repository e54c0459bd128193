#!/usr/bin/env bash
# Installs what brindle needs on Debian 12 (only the packages that are missing), then configures and
# builds it. Usage: scripts/setup.sh [run|test|package]
#   run      the program and its data (./run.sh); returns at once, silently, when they are up to date
#   test     also what the tests need, and every target (./test.sh); the build's output is shown
#   package  also what making the packages needs (scripts/package.sh)
# run and package say one line per stage on stderr and keep the full output in BUILD/setup.log, whose
# last lines are shown when a stage fails.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-run}
case "$mode" in run | test | package) ;; *) echo "usage: scripts/setup.sh [run|test|package]" >&2; exit 2 ;; esac
build=${BRINDLE_BUILD_DIR:-build}

# What the program and its data are built from: a change to any of these (a file edited, added or
# removed changes the mtime of the file or of its folder) makes the next run build again. The package
# list is in this script.
inputs=(CMakeLists.txt cmake src tools scripts/setup.sh)
# Written when a set-up has finished; its time is the build's start, so a change made during the build
# still counts as newer.
stamp="$build/setup.stamp"
dpkg_status=/var/lib/dpkg/status

# True when the last set-up finished after every change to the inputs and to the installed packages,
# and the program and its data are there: nothing to do. Costs a few milliseconds.
up_to_date() {
  [ -f "$stamp" ] && [ -x "$build/brindle" ] && [ -f "$build/data/.complete" ] || return 1
  # A package installed, upgraded or removed since: check the list (and rebuild against it).
  if [ -e "$dpkg_status" ] && [ "$dpkg_status" -nt "$stamp" ]; then return 1; fi
  [ -z "$(find "${inputs[@]}" -newer "$stamp" -print -quit 2>/dev/null)" ]
}
if [ "$mode" = run ] && up_to_date; then exit 0; fi

packages=(build-essential cmake pkg-config
  libsdl2-dev libx11-dev libmpg123-dev libmp3lame-dev libjpeg62-turbo-dev libpng-dev zlib1g-dev
  libfreetype-dev libfontconfig-dev fonts-liberation fonts-dejavu-core
  libegl-dev libgl-dev libopengl-dev libegl-mesa0 libgl1-mesa-dri
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev)
if [ "$mode" = package ]; then
  packages+=(dpkg-dev file)  # CPack's Debian package: dpkg-shlibdeps works out the dependencies
fi
if [ "$mode" = test ]; then
  packages+=(libgtest-dev libassimp-dev xvfb xauth xdotool file ccache
    lintian  # the package's check (scripts/ci/fresh-debian.sh)
    parallel  # captures in parts (scripts/capture-parallel.sh)
    clang-14 libclang-rt-14-dev)  # the fuzz targets (scripts/fuzz.sh)
  # The web build and its tests (scripts/build-web.sh, scripts/ci/web.sh). A command already on the PATH
  # (Node.js from elsewhere, with its own npm) counts as installed.
  tools=(emcc:emscripten chromium:chromium node:nodejs npm:npm)
  for t in "${tools[@]}"; do
    command -v "${t%%:*}" >/dev/null || packages+=("${t#*:}")
  done
fi

mkdir -p "$build"
log="$build/setup.log"
: >"$log"
# stage WHAT COMMAND...: runs one stage. Quiet modes say WHAT and log the output; on failure the error
# lines and the log's end are shown, with the log's name.
stage() {
  local what=$1
  shift
  if [ "$mode" = test ]; then
    "$@"
    return
  fi
  echo "brindle: $what" >&2
  if ! "$@" >>"$log" 2>&1; then
    grep -E -m 10 ' error: |^E: |CMake Error' "$log" >&2 || true
    echo "..." >&2
    tail -n 20 "$log" >&2
    echo "brindle: FAILED $what (full log: $log)" >&2
    exit 1
  fi
}
# Anything else that fails says so too, rather than ending the set-up without a word.
trap 'echo "brindle: set-up FAILED at scripts/setup.sh line $LINENO (log: $log)" >&2' ERR
# One query for the whole list; a package it does not print as installed is missing. (It fails when
# any package is unknown to dpkg, which is what is being asked.)
installed=" $({ dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "${packages[@]}" 2>/dev/null || true; } |
  awk '$1 == "ii" { printf "%s ", $2 }')"
missing=()
for p in "${packages[@]}"; do
  case "$installed" in *" $p "*) ;; *) missing+=("$p") ;; esac
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  install_packages() {
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  }
  stage "installing packages: ${missing[*]}" install_packages
fi

# The stamp's time: after the packages (their installation is not a change to build against), before
# the build reads anything.
started="$stamp.new"
: >"$started"

# The build system re-runs its own configuration when a CMakeLists.txt changed; configure here only a
# build folder that has none (or whose first configuration did not finish).
if [ ! -f "$build/CMakeCache.txt" ] || { [ ! -f "$build/Makefile" ] && [ ! -f "$build/build.ninja" ]; }; then
  stage "configuring" cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
if [ "$mode" = test ]; then
  cmake --build "$build" -j"$(nproc)"
else
  # The program and its data only; the tests are built by `./test.sh`.
  stage "building the program and its data (a few minutes the first time)" \
    cmake --build "$build" -j"$(nproc)" --target brindle data
fi
mv "$started" "$stamp"
