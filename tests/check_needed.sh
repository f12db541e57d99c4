#!/usr/bin/env bash
# The libraries name their dependencies: fbclient and ib_util always, ICU's common
# library in the Firebird 2 client build of tavro_udf only, by the soname of the ICU
# the build found.
#   check_needed.sh <library.so> <fb2|fb15> <ICU soname, e.g. libicuuc.so.76 | no>
set -euo pipefail
lib=$1 flavour=$2 icu=$3
needed=$(readelf -d "$lib" | awk '/NEEDED/ {gsub(/[\[\]]/, "", $NF); print $NF}')
echo "$lib ($flavour) needs: $(echo $needed)"
fail=0
grep -q '^libfbclient' <<< "$needed" || { echo "missing libfbclient"; fail=1; }
grep -q '^libib_util' <<< "$needed" || { echo "missing libib_util"; fail=1; }
if [ "$icu" != no ]; then
  grep -qx "$icu" <<< "$needed" || { echo "missing ICU ($icu)"; fail=1; }
else
  if grep -q '^libicu' <<< "$needed"; then echo "must not need ICU"; fail=1; fi
  if grep -q libicu <<< "$(ldd "$lib")"; then echo "ldd shows ICU"; fail=1; fi
fi
exit $fail
