#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build, the demo and the tests need
# and this machine lacks. Safe to run again: it installs only what is missing.
#   tools/setup.sh            build and demo (the newest Firebird engine the release
#                             has, unless one is installed)
#   tools/setup.sh --tests    also the test tools, every Firebird engine the release
#                             has (Debian 12: 3.0; Debian 13: 4.0 and 3.0) and what
#                             the installer trees of Firebird 2.5, 5 and 6 need
#   tools/setup.sh --fuzz     also clang and its fuzzer runtime
#   tools/setup.sh --bench    also what the benchmarks need (bench/)
set -euo pipefail
mode=${1:-}
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo=sudo
fi
export DEBIAN_FRONTEND=noninteractive
updated=no

installed() { [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null || true)" = "install ok installed" ]; }
apt_update() {
  [ "$updated" = yes ] && return
  $sudo apt-get update -qq
  updated=yes
}
install_missing() {  # install_missing <package>...
  local missing=() p
  for p in "$@"; do installed "$p" || missing+=("$p"); done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  if [ -n "$sudo" ] && ! command -v sudo > /dev/null; then
    echo "Run as root, or install: ${missing[*]}" >&2
    exit 1
  fi
  apt_update
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" > /dev/null
}
# The Firebird engine versions this release's packages offer, newest first.
engines_available() {
  { apt-cache pkgnames firebird 2> /dev/null || true; } \
    | sed -n -E 's/^firebird([0-9]+\.[0-9]+)-server-core$/\1/p' | sort -V -r -u
}
engines_installed() {
  { dpkg-query -W -f='${Package} ${Status}\n' 'firebird*-server-core' 2> /dev/null || true; } \
    | sed -n -E 's/^firebird([0-9]+\.[0-9]+)-server-core(:[a-z0-9]+)? install ok installed$/\1/p'
}

pkgs=(g++ make cmake ninja-build pkg-config binutils firebird-dev libib-util libicu-dev libboost-dev)
# What the installer trees of Firebird 5 and 6 (and 2.5's isql) need at run time
# beside the C library; ICU comes with libicu-dev.
tree_pkgs=(libtommath1 libtomcrypt1 libedit2)
case "$mode" in
  --tests) pkgs+=(libgtest-dev "${tree_pkgs[@]}") ;;
  --fuzz) pkgs+=(libgtest-dev clang) ;;
  --bench) pkgs+=(libgtest-dev libbenchmark-dev libssl-dev uuid-dev) ;;
esac

# Engines: for the tests every one the release has; otherwise one, the newest.
versions=$(engines_installed)
if [ "$mode" = --tests ] || [ -z "$versions" ]; then
  avail=$(engines_available)
  if [ -z "$avail" ]; then
    # No package lists yet (a bare machine).
    apt_update
    avail=$(engines_available)
  fi
  if [ "$mode" = --tests ]; then
    versions=$(printf '%s\n' $versions $avail | sort -V -r -u)
  elif [ -n "$avail" ]; then
    versions=$(sed -n 1p <<< "$avail")
  fi
  [ -n "$versions" ] || { echo "setup: no Firebird server package (firebird<version>-server-core) found" >&2; exit 1; }
fi
for v in $versions; do
  pkgs+=("firebird$v-server-core" "firebird$v-utils")
done
install_missing "${pkgs[@]}"

# The fuzzer runtime belongs to the installed clang's major version.
if [ "$mode" = --fuzz ]; then
  major=$(clang -dumpversion | cut -d. -f1)
  install_missing "libclang-rt-$major-dev"
fi
