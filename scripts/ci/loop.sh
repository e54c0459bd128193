#!/usr/bin/env bash
# CI: the scene loop for a few minutes (bench/soak.sh's loop run: Scene 8 looped with L in a window under
# Xvfb, dummy sound): memory flat after the first pass and the picture within 20 ms of the sound device's
# play position at every sample. It runs on its own, before the side-by-side checks: a sound thread
# starved of the processor for more than a buffer shows up as a late device, not as the show's fault.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-150}
SOAK_RUNS=loop bench/soak.sh build 190000 4 "$seconds" 111000
