#!/usr/bin/env bash
# Unpacks the Firebird trees the tests run against besides Debian's engines
# (Firebird 2.5.9, 5.0.4 and 6.0 as the official installer lays them out, built
# from Firebird's public source) from their tarballs into a directory, once: a
# tarball newer than its unpacked tree is unpacked again. Prints the directory to
# give TAVRO_FIREBIRD, or nothing (and one line on standard error saying so) when
# there are no tarballs.
#   tools/engine-trees.sh <dest-dir> [amd64|i386]
# The tarballs (firebird-<version>-<arch>.tar.xz) are looked for in
# TAVRO_ENGINE_TARBALLS, else in ../shared/engines beside the project.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
dest=$1
arch=${2:-$(dpkg --print-architecture 2> /dev/null || echo amd64)}
src=${TAVRO_ENGINE_TARBALLS:-$here/../shared/engines}
shopt -s nullglob
tarballs=("$src"/firebird-*-"$arch".tar.xz)
if [ ${#tarballs[@]} -eq 0 ]; then
  echo "engine trees: no firebird-*-$arch.tar.xz in $src; the tests leave Firebird 2.5, 5 and 6 out" >&2
  exit 0
fi
mkdir -p "$dest"
for t in "${tarballs[@]}"; do
  name=$(basename "$t" .tar.xz)
  stamp=$dest/.$name.unpacked
  if [ ! -f "$stamp" ] || [ "$t" -nt "$stamp" ]; then
    top=$(tar -tJf "$t" | sed -n 1p)
    top=${top%%/*}
    rm -rf "${dest:?}/$top"
    tar -xJf "$t" -C "$dest"
    touch "$stamp"
  fi
done
echo "$dest"
