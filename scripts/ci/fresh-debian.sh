#!/usr/bin/env bash
# Proves the README's commands on a brand-new Debian 12: makes a minimal root with debootstrap
# (kept between runs on this machine, copied afresh for every run), clones the checked-out commit
# into it, runs the test command's set-up and build there (scripts/setup.sh test, which must install
# every package it needs), then `./run.sh --version` (twice: the second starts at once, silently) and
# `./run.sh --shots 1000 --out DIR` inside it. Then the packages: scripts/package.sh there, lintian on
# the Debian package (no error), and the package installed with apt in a second brand-new root, which
# has no compiler and no build, where the installed `brindle` must find its data from any folder and
# draw the same shot.
#
# Needs root (debootstrap, chroot, mounts). Caches: BRINDLE_CACHE (default /var/cache/brindle) holds the
# pristine root and the downloaded packages; the compiler cache is shared with the host's.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
cache=${BRINDLE_CACHE:-/var/cache/brindle}
mirror=${BRINDLE_DEBIAN_MIRROR:-http://deb.debian.org/debian}
pristine="$cache/debian12-minbase"
work="$cache/fresh-run"
installed="$cache/fresh-install"  # the second root, where the package is installed
say() { echo "fresh-debian: $*" >&2; }

if [ "$(id -u)" -ne 0 ]; then say "needs root (debootstrap and chroot)"; exit 1; fi
if ! command -v debootstrap >/dev/null; then
  say "installing debootstrap"
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap >/dev/null
fi
# The compiler cache is the host's own, so a commit the host has just built compiles from the cache.
ccache_dir=${CCACHE_DIR:-$HOME/.cache/ccache}
mkdir -p "$cache/apt-archives" "$ccache_dir"

# 1. The pristine minimal root, made once.
if [ ! -f "$pristine/.complete" ]; then
  say "making a minimal Debian 12 root (once per machine)"
  rm -rf "$pristine"
  debootstrap --variant=minbase bookworm "$pristine" "$mirror" >"$cache/debootstrap.log" 2>&1 ||
    { tail -n 20 "$cache/debootstrap.log" >&2; say "debootstrap failed"; exit 1; }
  touch "$pristine/.complete"
fi

# 2. Fresh copies for this run (the build's root, with the commit cloned into it, and the package's).
cleanup() {
  for root in "$work" "$installed"; do
    for m in proc dev/pts dev var/cache/apt/archives root/.cache/ccache; do
      mountpoint -q "$root/$m" 2>/dev/null && umount -l "$root/$m" || true
    done
  done
}
trap cleanup EXIT
cleanup
# fresh_root ROOT: a copy of the pristine root with /proc, /dev and the downloaded packages mounted.
fresh_root() {
  rm -rf "$1"
  cp -a "$pristine" "$1"
  rm -f "$1/.complete"
  cp /etc/resolv.conf "$1/etc/resolv.conf" 2>/dev/null || true
  mount -t proc proc "$1/proc"
  mount --bind /dev "$1/dev"
  mount --bind /dev/pts "$1/dev/pts" 2>/dev/null || true
  mkdir -p "$1/var/cache/apt/archives"
  mount --bind "$cache/apt-archives" "$1/var/cache/apt/archives"
}
fresh_root "$work"
commit=$(git -C "$repo" rev-parse HEAD)
git clone -q --no-hardlinks "$repo" "$work/src/brindle"
git -C "$work/src/brindle" checkout -q "$commit"
say "testing commit $commit"
mkdir -p "$work/root/.cache/ccache"
mount --bind "$ccache_dir" "$work/root/.cache/ccache"

# in_root ROOT COMMAND: runs COMMAND in ROOT with a clean environment. The PATH is a user's on Debian,
# /usr/games included (where the package puts the program).
in_root() {
  chroot "$1" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin:/usr/games \
    LANG=C.UTF-8 /bin/bash -c "$2"
}
inside() { in_root "$work" "$1"; }

# 3. The README's commands.
log="$cache/fresh-run.log"
if ! inside 'cd /src/brindle && scripts/setup.sh test' >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  say "FAILED: scripts/setup.sh test on a fresh Debian 12 (full log: $log)"
  exit 1
fi
version=$(inside 'cd /src/brindle && ./run.sh --version' 2>>"$log") ||
  { tail -n 20 "$log" >&2; say "FAILED: ./run.sh --version"; exit 1; }
say "./run.sh --version: $version"
# Now up to date: the program starts at once and nothing else is said.
again=$(inside 'cd /src/brindle && ./run.sh --version 2>&1') ||
  { tail -n 20 "$log" >&2; say "FAILED: ./run.sh --version, the second time"; exit 1; }
if [ "$again" != "$version" ]; then say "FAILED: ./run.sh --version, up to date, said more: $again"; exit 1; fi
if ! inside 'cd /tmp && /src/brindle/run.sh --shots 1000 --out /tmp/shots' >>"$log" 2>&1; then
  tail -n 20 "$log" >&2; say "FAILED: ./run.sh --shots 1000 --out DIR"; exit 1
fi
if [ ! -s "$work/tmp/shots/1000.png" ]; then say "FAILED: no 1000.png written"; exit 1; fi
say "passed: set-up, build, --version and a shot on a fresh Debian 12"

# 4. The packages, made there; lintian must report no error on the Debian package.
if ! inside 'cd /src/brindle && scripts/package.sh' >>"$log" 2>&1; then
  tail -n 20 "$log" >&2; say "FAILED: scripts/package.sh (full log: $log)"; exit 1
fi
deb=$(cd "$work/src/brindle/dist" && ls brindle_*.deb)
say "made $deb ($(du -h "$work/src/brindle/dist/$deb" | cut -f1)) and $(cd "$work/src/brindle/dist" && ls brindle-*.tar.gz)"
lintian_log="$cache/fresh-lintian.log"
if ! inside "lintian --fail-on error /src/brindle/dist/$deb" >"$lintian_log" 2>&1; then
  cat "$lintian_log" >&2; say "FAILED: lintian reports errors on $deb"; exit 1
fi
say "lintian: no error ($(grep -c '^W: ' "$lintian_log") warnings, in $lintian_log)"

# 5. The package installed in a second brand-new root, with no compiler and no build: the program finds
# its installed data from a folder that holds none and draws the shot the build drew.
fresh_root "$installed"
cp "$work/src/brindle/dist/$deb" "$installed/tmp/"
install_log="$cache/fresh-install.log"
if ! in_root "$installed" "apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
      --no-install-recommends /tmp/$deb" >"$install_log" 2>&1; then
  tail -n 20 "$install_log" >&2; say "FAILED: apt-get install ./$deb (full log: $install_log)"; exit 1
fi
installed_version=$(in_root "$installed" 'cd /tmp && brindle --version' 2>>"$install_log") ||
  { tail -n 20 "$install_log" >&2; say "FAILED: the installed brindle --version"; exit 1; }
if [ "$installed_version" != "$version" ]; then
  say "FAILED: the installed brindle says '$installed_version', the build '$version'"; exit 1
fi
if ! in_root "$installed" 'cd /tmp && brindle --shots 1000 --out /tmp/shots' >>"$install_log" 2>&1; then
  tail -n 20 "$install_log" >&2; say "FAILED: the installed brindle --shots 1000 --out DIR"; exit 1
fi
if [ -e "$installed/tmp/Error.txt" ] || ! cmp -s "$installed/tmp/shots/1000.png" "$work/tmp/shots/1000.png"; then
  say "FAILED: the installed program's shot differs from the build's (its data not found?)"; exit 1
fi
say "passed: the package made, checked and installed on a fresh Debian 12; its shot is the build's"
