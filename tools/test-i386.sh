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

. tools/chroot.sh
chroot_ready i386 "$root" "a 32-bit Debian 12" --arch=i386 bookworm

# The installer trees for this root's architecture, inside it.
trees=$(bash tools/engine-trees.sh "$root/var/tmp/tavro-engines" i386)
trees=${trees:+/var/tmp/tavro-engines}

if [ "$prepare" = yes ]; then
  chroot "$root" /bin/bash -c 'cd /root/tavro && DEBIAN_FRONTEND=noninteractive bash tools/setup.sh --tests'
  exit
fi

chroot "$root" /usr/bin/env TAVRO_FIREBIRD="$trees" /bin/bash -c '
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
