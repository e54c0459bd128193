#!/usr/bin/env bash
# Serves the web build (build-web/, made by scripts/build-web.sh) on 127.0.0.1 and prints the page's
# address; Ctrl-C stops it. Usage: scripts/serve-web.sh [PORT]   (default: a free port)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${BRINDLE_WEB_DIR:-$root/build-web}
if [ ! -f "$dir/index.html" ]; then
  echo "serve-web: $dir/index.html is missing; run scripts/build-web.sh first" >&2
  exit 1
fi
exec python3 "$root/web/serve.py" "$dir" "${1:-0}"
