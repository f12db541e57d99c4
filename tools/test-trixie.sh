#!/usr/bin/env bash
# Debian 13 (trixie): builds the Firebird 2 client flavour with its compilers (GCC 14)
# inside a Debian 13 chroot (a debootstrap root, made once and kept) and runs its
# unit, declaration and engine tests there against every engine it ships
# (Firebird 4.0 and 3.0, each in the legacy and the UDR form).
# Needs root (debootstrap, chroot, mount) on an amd64 machine.
#   tools/test-trixie.sh [--prepare] [chroot-dir]      default /var/tmp/tavro-trixie
# --prepare only makes the chroot and installs its packages (tools/test.sh does that
# in the background while it builds on the host). TAVRO_JOBS sets the build's and
# ctest's parallel jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
prepare=no
[ "${1:-}" = --prepare ] && { prepare=yes; shift; }
root=${1:-/var/tmp/tavro-trixie}
jobs=${TAVRO_JOBS:-$(nproc 2>/dev/null || echo 2)}

if [ "$(id -u)" -ne 0 ]; then
  echo "test-trixie: needs root for debootstrap and chroot" >&2
  exit 2
fi

if [ ! -x "$root/usr/bin/apt-get" ]; then
  if ! command -v debootstrap > /dev/null; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap > /dev/null
  fi
  # The same mirror as this machine's own package sources.
  mirror=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
  [ -n "$mirror" ] || mirror=$(awk '/^deb / {print $2; exit}' /etc/apt/sources.list 2>/dev/null || true)
  rm -rf "$root"
  echo "test-trixie: creating a Debian 13 in $root"
  debootstrap --variant=minbase trixie "$root" ${mirror:+"$mirror"} > /tmp/tavro-trixie-debootstrap.log 2>&1 \
    || { tail -20 /tmp/tavro-trixie-debootstrap.log; exit 1; }
fi

cleanup() {
  umount "$root/dev/shm" 2> /dev/null || true
  umount "$root/dev" 2> /dev/null || true
  umount "$root/proc" 2> /dev/null || true
}
trap cleanup EXIT
mountpoint -q "$root/proc" || mount -t proc proc "$root/proc"
mountpoint -q "$root/dev" || mount --bind /dev "$root/dev"
# A memory file system of its own for the engine tests' databases (see tests/CMakeLists.txt).
mountpoint -q "$root/dev/shm" || mount -t tmpfs -o size=2g,mode=1777 tmpfs "$root/dev/shm"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2> /dev/null || true

# A copy of the working tree without its build directories.
rm -rf "$root/root/tavro"
mkdir -p "$root/root/tavro"
tar --exclude='./build*' --exclude='./demo' --exclude='./.git' -cf - . | tar -xf - -C "$root/root/tavro"

if [ "$prepare" = yes ]; then
  chroot "$root" /bin/bash -c 'cd /root/tavro && DEBIAN_FRONTEND=noninteractive bash tools/setup.sh --tests'
  exit
fi

chroot "$root" /usr/bin/env TAVRO_JOBS="$jobs" /bin/bash -c '
  set -euo pipefail
  cd /root/tavro
  export DEBIAN_FRONTEND=noninteractive
  bash tools/setup.sh --tests
  echo "engines: $(bash tools/fbroot.sh --list | tr "\n" " ")"
  cmake -S . -B build-trixie -G Ninja -DTAVRO_WERROR=ON > build-trixie.log 2>&1 || { cat build-trixie.log; exit 1; }
  cmake --build build-trixie -j "$TAVRO_JOBS" >> build-trixie.log 2>&1 || { tail -40 build-trixie.log; exit 1; }
  ctest --test-dir build-trixie -j "$TAVRO_JOBS" --output-on-failure
'
