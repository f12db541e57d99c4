#!/usr/bin/env bash
# Finds the Firebird engines on this machine and describes each; every tool and
# test asks this script instead of guessing paths. Two layouts:
#   debian  /usr/lib/<triplet>/firebird/<version> (configuration in /etc/firebird/<version>,
#           bin/isql-fb, intl/libfbintl.so), from Debian's packages
#   tree    the official installer's /opt/firebird, or wherever such a tree was
#           unpacked (configuration beside the binaries, bin/isql, intl/fbintl,
#           lib/libfbclient.so.2; Firebird 2.5: lib/libfbembed.so, no UDR)
# Trees are looked for in the directories of TAVRO_FIREBIRD (separated by ':'),
# each a tree or a directory holding trees, and then in /opt/firebird. A tree of
# another word size than this machine's is left out (it could not be loaded).
#
#   tools/engines.sh            one line per engine: KEY VERSION LAYOUT DIR, newest first
#   tools/engines.sh --keys     the keys only (fb6, fb5, fb4, fb3, fb25: "fb" and the
#                               major version, and the minor one before Firebird 3)
#   tools/engines.sh --find K   the line of the engine whose key or version is K
# An engine whose key an earlier one already has is left out: named trees come
# first, then /opt/firebird, then Debian's.
set -euo pipefail

word_size() {  # word_size <elf-file>: 32 or 64
  case "$(od -An -tx1 -j4 -N1 "$1" 2> /dev/null | tr -d ' ')" in
    01) echo 32 ;;
    02) echo 64 ;;
    *) echo 0 ;;
  esac
}
machine_bits=$(getconf LONG_BIT 2> /dev/null || echo 64)

is_tree() {  # is_tree <dir>
  [ -f "$1/bin/isql" ] && { compgen -G "$1/plugins/libEngine[0-9]*.so" > /dev/null || compgen -G "$1/lib/libfbembed.so*" > /dev/null; }
}

tree_version() {  # tree_version <dir>: X.Y.Z from the version text isql carries
  grep -a -o -m1 -E 'LI-[VT][0-9]+\.[0-9]+\.[0-9]+\.[0-9]+' "$1/bin/isql" 2> /dev/null | head -1 \
    | sed -E 's/^LI-[VT]([0-9]+\.[0-9]+\.[0-9]+)\..*/\1/'
}

key_of() {  # key_of <version>
  local major=${1%%.*} rest=${1#*.}
  if [ "$major" -lt 3 ]; then echo "fb$major${rest%%.*}"; else echo "fb$major"; fi
}

candidates() {  # the trees, in order of preference
  local d sub
  local IFS=:
  for d in ${TAVRO_FIREBIRD:-} /opt/firebird; do
    [ -n "$d" ] && [ -d "$d" ] || continue
    if is_tree "$d"; then
      echo "$d"
    else
      for sub in "$d"/*/; do
        sub=${sub%/}
        is_tree "$sub" && echo "$sub"
      done
    fi
  done
  return 0
}

all() {
  local d v seen=" " k lines=()
  while IFS= read -r d; do
    d=$(cd "$d" && pwd -P)
    [ "$(word_size "$d/bin/isql")" = "$machine_bits" ] || continue
    v=$(tree_version "$d")
    [ -n "$v" ] || continue
    k=$(key_of "$v")
    case "$seen" in *" $k "*) continue ;; esac
    seen="$seen$k "
    lines+=("$k $v tree $d")
  done < <(candidates)
  for e in /usr/lib/*/firebird/*/plugins/libEngine[0-9]*.so /usr/lib/firebird/*/plugins/libEngine[0-9]*.so; do
    [ -f "$e" ] || continue
    d=$(dirname "$(dirname "$e")")
    v=$(basename "$d")
    k=$(key_of "$v")
    case "$seen" in *" $k "*) continue ;; esac
    seen="$seen$k "
    lines+=("$k $v debian $d")
  done
  [ ${#lines[@]} -eq 0 ] || printf '%s\n' "${lines[@]}" | sort -k2,2 -V -r
}

case "${1:-}" in
  "") all ;;
  --keys) all | cut -d' ' -f1 ;;
  --find)
    all | awk -v k="${2:?--find needs a key or version}" '$1 == k || $2 == k || index($2, k ".") == 1 { print; exit }'
    ;;
  *) echo "usage: tools/engines.sh [--keys | --find KEY|VERSION]" >&2; exit 2 ;;
esac
