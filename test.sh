#!/usr/bin/env bash
# Builds brindle with its tests (installing what they need) and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh test
cd build
ctest --output-on-failure -j"$(nproc)" --timeout 1800
