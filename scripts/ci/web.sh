#!/usr/bin/env bash
# The web build's check: builds it (scripts/build-web.sh), serves it on 127.0.0.1, and in headless
# chromium compares ?shots= frames in every scene with the desktop program's --shots frames, checks that
# a missing data file is listed as Error.txt lists it while the show plays on, and that the start
# gesture starts the clock at 0 (web/test/web_test.mjs). The browser frames land in build-web/shots/.
# Expects the desktop build (build/brindle, build/data): run ./test.sh or scripts/setup.sh test first.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
say() { echo "web: $*" >&2; }
[ -x build/brindle ] && [ -f build/data/.complete ] ||
  { say "no desktop build with data in build/ (run ./test.sh or scripts/setup.sh test first)"; exit 1; }

BRINDLE_DATA_DIR="$root/build/data" scripts/build-web.sh
# The test's one dependency, pinned by web/test/package-lock.json; no browser is downloaded.
(cd web/test && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)

log=$(mktemp)
python3 web/serve.py build-web 0 >"$log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true; rm -f "$log"' EXIT
for _ in $(seq 50); do
  url=$(head -n 1 "$log")
  [ -n "$url" ] && break
  sleep 0.1
done
[ -n "$url" ] || { say "the server did not start"; cat "$log" >&2; exit 1; }
say "serving build-web at $url"
node web/test/web_test.mjs --site "$url" --brindle "$root/build/brindle" --data "$root/build/data" \
  --out "$root/build-web/shots"
