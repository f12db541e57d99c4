#!/usr/bin/env bash
# The real target is 32-bit x86: builds the Firebird 2 client flavour inside a
# 32-bit Debian 12 (a debootstrap chroot, made once and kept) and runs its unit,
# declaration and engine tests against the 32-bit Firebird 3 engine there.
# Needs root (debootstrap, chroot, mount) on an x86_64 or i386 machine.
#   tools/test-i386.sh [--prepare] [chroot-dir]      default /var/tmp/tavro-i386
# --prepare only makes the chroot and installs its packages (tools/test.sh does that
# in the background while it builds on the host).
set -euo pipefail
cd "$(dirname "$0")/.."
prepare=no
[ "${1:-}" = --prepare ] && { prepare=yes; shift; }
root=${1:-/var/tmp/tavro-i386}

if [ "$(id -u)" -ne 0 ]; then
  echo "test-i386: needs root for debootstrap and chroot" >&2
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
  echo "test-i386: creating a 32-bit Debian 12 in $root"
  debootstrap --arch=i386 --variant=minbase bookworm "$root" ${mirror:+"$mirror"} > /tmp/tavro-i386-debootstrap.log 2>&1 \
    || { tail -20 /tmp/tavro-i386-debootstrap.log; exit 1; }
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

chroot "$root" /bin/bash -c '
  set -euo pipefail
  cd /root/tavro
  bash tools/setup.sh --tests
  cmake -S . -B build-i386 -G Ninja -DTAVRO_WERROR=ON > build-i386.log 2>&1 || { cat build-i386.log; exit 1; }
  cmake --build build-i386 -j "$(nproc)" >> build-i386.log 2>&1 || { tail -40 build-i386.log; exit 1; }
  file_out=$(od -An -tx1 -j4 -N1 build-i386/lib/tavro_udf.so | tr -d " ")
  [ "$file_out" = "01" ] || { echo "tavro_udf.so is not a 32-bit ELF"; exit 1; }
  echo "32-bit libraries built: $(ls build-i386/lib)"
  ctest --test-dir build-i386 -j "$(nproc)" --output-on-failure
'
