#!/usr/bin/env bash
# Proves the README's two commands on a brand-new Debian 12: makes a minimal root with debootstrap
# (kept between runs on this machine, copied afresh for every run), clones the checked-out commit
# into it, runs the test command's set-up and build there (scripts/setup.sh test, which must install
# every package it needs), then `./run.sh --version` and `./run.sh --shots 1000 --out DIR` inside it.
#
# Needs root (debootstrap, chroot, mounts). Caches: BRINDLE_CACHE (default /var/cache/brindle) holds the
# pristine root and the downloaded packages; the compiler cache is shared with the host's.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
cache=${BRINDLE_CACHE:-/var/cache/brindle}
mirror=${BRINDLE_DEBIAN_MIRROR:-http://deb.debian.org/debian}
pristine="$cache/debian12-minbase"
work="$cache/fresh-run"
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

# 2. A fresh copy for this run, with the commit cloned into it.
cleanup() {
  for m in proc dev/pts dev var/cache/apt/archives root/.cache/ccache; do
    mountpoint -q "$work/$m" 2>/dev/null && umount -l "$work/$m" || true
  done
}
trap cleanup EXIT
cleanup
rm -rf "$work"
cp -a "$pristine" "$work"
rm -f "$work/.complete"
cp /etc/resolv.conf "$work/etc/resolv.conf" 2>/dev/null || true
commit=$(git -C "$repo" rev-parse HEAD)
git clone -q --no-hardlinks "$repo" "$work/src/brindle"
git -C "$work/src/brindle" checkout -q "$commit"
say "testing commit $commit"

mount -t proc proc "$work/proc"
mount --bind /dev "$work/dev"
mount --bind /dev/pts "$work/dev/pts" 2>/dev/null || true
mkdir -p "$work/var/cache/apt/archives" "$work/root/.cache/ccache"
mount --bind "$cache/apt-archives" "$work/var/cache/apt/archives"
mount --bind "$ccache_dir" "$work/root/.cache/ccache"

inside() {
  chroot "$work" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 /bin/bash -c "$1"
}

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
if ! inside 'cd /tmp && /src/brindle/run.sh --shots 1000 --out /tmp/shots' >>"$log" 2>&1; then
  tail -n 20 "$log" >&2; say "FAILED: ./run.sh --shots 1000 --out DIR"; exit 1
fi
if [ ! -s "$work/tmp/shots/1000.png" ]; then say "FAILED: no 1000.png written"; exit 1; fi
say "passed: set-up, build, --version and a shot on a fresh Debian 12"
