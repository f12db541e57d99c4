#!/usr/bin/env bash
# tavro-declare on the engine TAVRO_FIREBIRD names: with only that variable (no
# LD_LIBRARY_PATH), a database file of the root's engine is opened by that engine
# embedded and moved; without it, the system's client library runs the system's
# engine, which for another on-disk structure refuses the file. On Firebird 2.5,
# which has no UDR, the tool refuses in one line that says what to do.
#   declare_engine.sh <firebird-root> <work-dir> <tavro-declare>
set -euo pipefail
. "$(dirname "$0")/../../tools/rootenv.sh" "$1"
work=$2 tool=$3
fail() { echo "FAILED: $*"; exit 1; }
mkdir -p "$work"
db=$(cd "$work" && pwd)/engine.fdb
rm -f "$db"
isql > /dev/null <<SQL || fail "create the database"
CREATE DATABASE '$db' USER 'SYSDBA';
DECLARE EXTERNAL FUNCTION addday TIMESTAMP NULL, INTEGER NULL RETURNS TIMESTAMP FREE_IT
  ENTRY_POINT 'addday' MODULE_NAME 'tavro_udf';
COMMIT;
SQL
check_engine "$db"
if [ "$engine_major" -lt 3 ]; then
  # Firebird 2.5 has no UDR: one line saying what to do, nothing changed.
  out=$("$tool" --move-to udr "$db" --apply 2>&1) && fail "a move on Firebird $engine_version succeeded: $out"
  rc=$?
  [ "$rc" = 1 ] || fail "exit status $rc on Firebird $engine_version, not 1: $out"
  [ "$(wc -l <<< "$out")" = 1 ] || fail "more than one line: $out"
  grep -q "which has no UDR: back it up with its gbak, restore the backup on Firebird 3 or later" <<< "$out" \
    || fail "no advice: $out"
  engine=$(echo "SET LIST ON; SELECT RDB\$MODULE_NAME AS M FROM RDB\$FUNCTIONS WHERE RDB\$FUNCTION_NAME = 'ADDDAY';" \
             | isql "$db" | awk '/^M /{print $2}')
  [ "$engine" = tavro_udf ] || fail "addday changed on Firebird $engine_version: '$engine'"
  echo "DROP DATABASE;" | isql "$db" > /dev/null || true
  echo "refused a move on Firebird $engine_version with one line of advice"
  exit 0
fi
root_libs=$LD_LIBRARY_PATH
unset LD_LIBRARY_PATH
out=$(TAVRO_FIREBIRD=$FIREBIRD "$tool" --move-to udr "$db" --apply 2>&1) || fail "the move on the named engine: $out"
grep -q -- "-- applied to $db" <<< "$out" || fail "not applied: $out"
export LD_LIBRARY_PATH=$root_libs
engine=$(echo "SET LIST ON; SELECT RDB\$ENGINE_NAME AS E FROM RDB\$FUNCTIONS WHERE RDB\$FUNCTION_NAME = 'ADDDAY';" \
           | isql "$db" | awk '/^E /{print $2}')
[ "$engine" = UDR ] || fail "addday is not UDR after the move: '$engine'"
out=$(echo "SET LIST ON; SELECT addday(TIMESTAMP '2009-09-25 14:30:00', 10) AS T FROM rdb\$database;" | isql "$db")
grep -q '^T  *2009-10-05 14:30:00.0000$' <<< "$out" || fail "addday after the move: $out"
echo "DROP DATABASE;" | isql "$db" > /dev/null || true
echo "moved a Firebird $engine_version database with TAVRO_FIREBIRD naming the engine"
