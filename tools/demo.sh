#!/usr/bin/env bash
# The main job: installs what is missing, builds both libraries, creates an
# embedded demo database with every function declared, and prints a showcase query.
#   tools/demo.sh            then: FIREBIRD=demo/fbroot demo/fbroot/bin/isql-fb demo/demo.fdb
# It uses the newest Firebird engine installed (TAVRO_DEMO_ENGINE=3.0 picks another).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build -G Ninja -DTAVRO_TESTS=OFF > /dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" > /dev/null
echo "Built: $(ls build/lib/*.so | tr '\n' ' ')"

demo=$(pwd)/demo
rm -rf "$demo/demo.fdb"
mkdir -p "$demo"
bash tools/fbroot.sh ${TAVRO_DEMO_ENGINE:+-e "$TAVRO_DEMO_ENGINE"} "$demo/fbroot" "$(pwd)/build/lib"
export FIREBIRD=$demo/fbroot
# Lock files in the root, not in /tmp/firebird, which a Firebird server owns.
export FIREBIRD_LOCK=$demo/fbroot/lock
# The engine's own isql: on Debian 13 /usr/bin/isql-fb would point FIREBIRD elsewhere.
isql=$demo/fbroot/bin/isql-fb
echo "Firebird $(cat "$demo/fbroot/engine-version"), embedded"
echo "CREATE DATABASE '$demo/demo.fdb' USER 'SYSDBA';" | "$isql" -q -b
"$isql" -q -b -i build/sql/tavro_udf.sql "$demo/demo.fdb"
"$isql" -q -b -i build/sql/tavro_file.sql "$demo/demo.fdb"
n=$(echo "SET LIST ON; SELECT COUNT(*) AS N FROM RDB\$FUNCTIONS WHERE RDB\$MODULE_NAME IS NOT NULL;" \
    | "$isql" -q "$demo/demo.fdb" | awk '/^N /{print $2}')
echo "Declared $n functions in $demo/demo.fdb"
echo
"$isql" -q -ch UTF8 -i tools/showcase.sql "$demo/demo.fdb"
echo
echo "Try it: FIREBIRD=$demo/fbroot FIREBIRD_LOCK=$demo/fbroot/lock $isql -ch UTF8 $demo/demo.fdb"
