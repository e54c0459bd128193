#!/usr/bin/env bash
# Builds brindle and its data if needed, then plays the show. Options are passed on (see --help).
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh run
cd build/data
exec ../brindle "$@"
