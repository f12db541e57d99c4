#!/usr/bin/env bash
# The dynamic symbols a library defines must be exactly its declared entry points
# and exported workers: no export without a declaration, no declaration without
# an export.
#   check_exports.sh <library.so> <expected.exports>
set -euo pipefail
lib=$1 expected=$2
actual=$(nm -D --defined-only "$lib" | awk '{print $NF}' | grep -v -E '^(_init|_fini|_edata|_end|__bss_start)$' | sort -u)
if diff -u <(sort -u "$expected") <(echo "$actual") > /tmp/exports.$$.diff; then
  echo "$(wc -l < "$expected") exports match"
  rm -f /tmp/exports.$$.diff
else
  echo "exported symbols of $lib differ from the declarations (- declared only, + exported only):"
  tail -n +3 /tmp/exports.$$.diff
  rm -f /tmp/exports.$$.diff
  exit 1
fi
