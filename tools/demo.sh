#!/usr/bin/env bash
# The main job: installs what is missing, builds both libraries and the UDR module,
# creates an embedded demo database with every function declared, and prints a
# showcase query.
#   tools/demo.sh            then: see the last line it prints
# It uses the newest Firebird engine tools/engines.sh finds (Debian's, /opt/firebird,
# or a tree in a directory of TAVRO_FIREBIRD); TAVRO_DEMO_ENGINE=fb3 (or 3.0) picks
# another. The legacy declarations are used, except on Firebird 6, which no longer
# runs them; TAVRO_DEMO_FORM=udr or legacy chooses.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build -G Ninja -DTAVRO_TESTS=OFF > /dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" > /dev/null
echo "Built: $(ls build/lib/*.so | tr '\n' ' ')"

demo=$(pwd)/demo
rm -rf "$demo/demo.fdb"
mkdir -p "$demo"
bash tools/fbroot.sh ${TAVRO_DEMO_ENGINE:+-e "$TAVRO_DEMO_ENGINE"} "$demo/fbroot" "$(pwd)/build/lib" "$(pwd)/build/lib"
. tools/rootenv.sh "$demo/fbroot"
form=${TAVRO_DEMO_FORM:-legacy}
[ -n "${TAVRO_DEMO_FORM:-}" ] || [ "$engine_major" -lt 6 ] || form=udr
if [ "$form" = udr ] && [ "$engine_major" -lt 3 ]; then
  echo "demo: Firebird $engine_version has no UDR; use the legacy form" >&2
  exit 1
fi
echo "Firebird $engine_version, embedded, $form declarations"
echo "CREATE DATABASE '$demo/demo.fdb' USER 'SYSDBA';" | isql > /dev/null
if [ "$form" = udr ]; then
  isql -i build/sql/tavro_udr.sql "$demo/demo.fdb"
else
  isql -i build/sql/tavro_udf.sql "$demo/demo.fdb"
  isql -i build/sql/tavro_file.sql "$demo/demo.fdb"
fi
n=$(echo "SET LIST ON; SELECT COUNT(*) AS N FROM RDB\$FUNCTIONS WHERE COALESCE(RDB\$SYSTEM_FLAG, 0) = 0;" \
    | isql "$demo/demo.fdb" | awk '/^N /{print $2}')
echo "Declared $n functions in $demo/demo.fdb"
echo
"$FIREBIRD/bin/isql-fb" -q -ch UTF8 -i tools/showcase.sql "$demo/demo.fdb"
echo
echo "Try it: FIREBIRD=$demo/fbroot FIREBIRD_LOCK=$demo/fbroot/lock LD_LIBRARY_PATH=$demo/fbroot/lib" \
     "$demo/fbroot/bin/isql-fb -ch UTF8 $demo/demo.fdb"
