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

. tools/chroot.sh
chroot_ready trixie "$root" "a Debian 13" trixie

# The installer trees for this root's architecture, inside it.
trees=$(bash tools/engine-trees.sh "$root/var/tmp/tavro-engines" amd64)
trees=${trees:+/var/tmp/tavro-engines}

if [ "$prepare" = yes ]; then
  chroot "$root" /bin/bash -c 'cd /root/tavro && DEBIAN_FRONTEND=noninteractive bash tools/setup.sh --tests'
  exit
fi

chroot "$root" /usr/bin/env TAVRO_JOBS="$jobs" TAVRO_FIREBIRD="$trees" /bin/bash -c '
  set -euo pipefail
  cd /root/tavro
  export DEBIAN_FRONTEND=noninteractive
  bash tools/setup.sh --tests
  echo "engines: $(bash tools/engines.sh | cut -d" " -f1,2 | tr "\n" " ")"
  cmake -S . -B build-trixie -G Ninja -DTAVRO_WERROR=ON > build-trixie.log 2>&1 || { cat build-trixie.log; exit 1; }
  cmake --build build-trixie -j "$TAVRO_JOBS" >> build-trixie.log 2>&1 || { tail -40 build-trixie.log; exit 1; }
  ctest --test-dir build-trixie -j "$TAVRO_JOBS" --output-on-failure
'
