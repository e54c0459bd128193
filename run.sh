#!/usr/bin/env bash
# Builds brindle and its data if needed, then plays the show. Options are passed on (see --help);
# relative paths in them are taken from the folder you run this from. The program finds the data the
# build generated (build/data) by itself. When the program and its data are up to date it starts at
# once and nothing else is said; a build says one line per stage (its output: build/setup.log).
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
build=${BRINDLE_BUILD_DIR:-build}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
# Without a display the show cannot play: say so before building anything, and offer the video
# instead (a capture takes a while, so it is offered, not started).
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  headless=0
  for arg in "$@"; do
    case "$arg" in
      --capture* | --shots* | --contact-sheet* | --flash-check* | --join* | --scenes | --help | -h | --version) headless=1 ;;
    esac
  done
  if [ "$headless" -eq 0 ]; then
    echo "run.sh: no display here to play the show on; make a video of it instead: ./run.sh --capture show.mp4" >&2
    exit 1
  fi
fi
(cd "$root" && BRINDLE_BUILD_DIR="$build" scripts/setup.sh run) >&2
exec "$build/brindle" "$@"
