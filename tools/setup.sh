#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build, the demo and the tests need
# and this machine lacks. Safe to run again: it installs only what is missing.
#   tools/setup.sh            build and demo
#   tools/setup.sh --tests    also the test tools
#   tools/setup.sh --bench    also what the benchmarks need (bench/)
set -euo pipefail
pkgs=(g++ make cmake ninja-build pkg-config binutils
      firebird-dev libib-util libicu-dev libboost-dev firebird3.0-server-core firebird3.0-utils)
if [ "${1:-}" = "--tests" ]; then
  pkgs+=(libgtest-dev)
fi
if [ "${1:-}" = "--fuzz" ]; then
  pkgs+=(libgtest-dev clang libclang-rt-14-dev)
fi
if [ "${1:-}" = "--bench" ]; then
  pkgs+=(libgtest-dev libbenchmark-dev libssl-dev uuid-dev)
fi
missing=()
for p in "${pkgs[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo > /dev/null || { echo "Run as root, or install: ${missing[*]}" >&2; exit 1; }
  sudo=sudo
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" > /dev/null
