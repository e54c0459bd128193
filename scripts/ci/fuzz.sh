#!/usr/bin/env bash
# CI: every fuzz target for a short time (SECONDS each, default 30) on the corpus kept in the
# repository (fuzz/corpus, fuzz/regressions), so a change that breaks a reader of outside data fails
# on the commit that made it. A finding fails the run and prints its input (scripts/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-30}
start=$(date +%s)
# clang and its fuzzer runtime come with the test command's packages (scripts/setup.sh test).
scripts/fuzz.sh "$seconds"
echo "fuzz: every target ${seconds} s, no finding, in $(( $(date +%s) - start )) s" >&2
