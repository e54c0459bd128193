#!/usr/bin/env bash
# The web build's check: builds it (scripts/build-web.sh), serves it on 127.0.0.1, and in headless
# chromium compares ?shots= frames in every scene with the desktop program's --shots frames, checks that
# a missing data file is listed as Error.txt lists it while the show plays on, and that the start
# gesture starts the clock at 0 (web/test/web_test.mjs). The browser frames land in build-web/shots/.
# Expects the desktop build (build/brindle, build/data): run ./test.sh or scripts/setup.sh test first.
#
# Kept between runs in BRINDLE_CACHE (default /var/cache/brindle), under web/: emscripten's build folder
# (its compiles also go through ccache, so another checkout rebuilds from the cache), the test's
# node_modules for each version of web/test/package-lock.json, and npm's download cache. A second run
# builds nothing and installs nothing. The time taken is said at the end.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
started=$(date +%s)
say() { echo "web: $* ($(( $(date +%s) - started )) s)" >&2; }
[ -x build/brindle ] && [ -f build/data/.complete ] ||
  { say "no desktop build with data in build/ (run ./test.sh or scripts/setup.sh test first)"; exit 1; }

cache=${BRINDLE_CACHE:-/var/cache/brindle}/web
mkdir -p "$cache"

BRINDLE_WEB_BUILD_DIR="$cache/cmake" BRINDLE_DATA_DIR="$root/build/data" scripts/build-web.sh
say "built"

# The test's one dependency, pinned by the lock file; no browser is downloaded. Installed once per lock
# file into the cache, and linked where the test's imports look for it.
# (The cached folder is itself named node_modules: Node finds a package's own dependencies beside it
# by that name.)
lock=$(sha256sum web/test/package-lock.json | cut -c1-16)
modules="$cache/npm-$lock/node_modules"
if [ ! -d "$modules" ]; then
  staging=$(mktemp -d "$cache/npm-install.XXXXXX")
  cp web/test/package.json web/test/package-lock.json "$staging/"
  (cd "$staging" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error --cache "$cache/npm")
  mkdir -p "$(dirname "$modules")"
  mv "$staging/node_modules" "$modules"
  rm -rf "$staging"
  say "installed the test's node modules"
fi
if [ ! -L web/test/node_modules ]; then rm -rf web/test/node_modules; fi
ln -sfn "$modules" web/test/node_modules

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
status=0
node web/test/web_test.mjs --site "$url" --brindle "$root/build/brindle" --data "$root/build/data" \
  --out "$root/build-web/shots" || status=$?
say "$([ "$status" -eq 0 ] && echo passed || echo FAILED) after the whole check"
exit "$status"
