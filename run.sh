#!/usr/bin/env bash
# Builds brindle and its data if needed, then plays the show. Options are passed on (see --help);
# relative paths in them are taken from the folder you run this from. The program finds the data the
# build generated (build/data) by itself.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
build=${BRINDLE_BUILD_DIR:-build}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
(cd "$root" && BRINDLE_BUILD_DIR="$build" scripts/setup.sh run) >&2
exec "$build/brindle" "$@"
