#!/usr/bin/env bash
# Makes brindle's packages in dist/: brindle_VERSION_ARCH.deb (Debian 12; its dependencies worked out
# from the program's libraries) and brindle-VERSION-linux-ARCH.tar.gz (bin/ and share/, runs from
# wherever it is unpacked). Installs what it needs and builds the program and its data first
# (scripts/setup.sh package), in the build folder ./run.sh uses; the program is stripped in both.
# One line per stage; the full output is in BUILD/package.log, named with its last lines on failure.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${BRINDLE_BUILD_DIR:-build}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
dist="$root/dist"

BRINDLE_BUILD_DIR="$build" scripts/setup.sh package

log="$build/package.log"
staging="$build/cpack"
echo "brindle: making the Debian package and the tarball" >&2
rm -rf "$staging"
if ! (cd "$build" && cpack -B "$staging") >"$log" 2>&1; then
  tail -n 20 "$log" >&2
  echo "brindle: FAILED making the packages (full log: $log)" >&2
  exit 1
fi
mkdir -p "$dist"
made=()
for f in "$staging"/*.deb "$staging"/*.tar.gz; do
  [ -e "$f" ] || continue
  mv -f "$f" "$dist/"
  made+=("dist/$(basename "$f") ($(du -h "$dist/$(basename "$f")" | cut -f1))")
done
rm -rf "$staging"
if [ ${#made[@]} -ne 2 ]; then
  echo "brindle: FAILED: cpack made ${#made[@]} of the 2 packages (full log: $log)" >&2
  exit 1
fi
echo "brindle: made ${made[*]}" >&2
