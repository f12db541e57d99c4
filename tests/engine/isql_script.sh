#!/usr/bin/env bash
# The declaration and drop scripts as a user runs them: through isql-fb, into a
# fresh embedded database, with one call typed as a user would type it.
#   isql_script.sh <firebird-root> <work-dir> <sql-dir>
set -euo pipefail
. "$(dirname "$0")/../../tools/rootenv.sh" "$1"
work=$2 sql=$3
mkdir -p "$work"
db=$(cd "$work" && pwd)/isql.fdb
rm -f "$db"
fail() { echo "FAILED: $*"; exit 1; }

echo "CREATE DATABASE '$db' USER 'SYSDBA';" | isql > /dev/null || fail "create database"
check_engine "$db"
isql -i "$sql/tavro_udf.sql" "$db" || fail "tavro_udf.sql"
isql -i "$sql/tavro_file.sql" "$db" || fail "tavro_file.sql"

declared=$(grep -c '^DECLARE EXTERNAL FUNCTION' "$sql/tavro_udf.sql" "$sql/tavro_file.sql" | awk -F: '{s+=$2} END {print s}')
# Firebird 2.5 lists two system functions of its own (flag 1) beside ours.
ours="SELECT COUNT(*) AS N FROM RDB\$FUNCTIONS WHERE RDB\$MODULE_NAME IS NOT NULL AND COALESCE(RDB\$SYSTEM_FLAG, 0) = 0;"
count=$(echo "SET LIST ON; $ours" | isql "$db" | awk '/^N /{print $2}')
[ "$count" = "$declared" ] || fail "expected $declared declared functions, found $count"

if [ "$engine_major" -ge 6 ]; then
  # Firebird 6 keeps the declarations but no longer runs a CSTRING function (and
  # the 6.0 snapshot's engine crashes on a call of any other legacy function, so
  # none is made here): such databases move to UDR first.
  out=$(echo "SELECT fileversion() FROM rdb\$database;" | isql "$db" || true)
  echo "$out"
  grep -q 'Data type unknown' <<< "$out" || fail "Firebird $engine_version ran a CSTRING function: $out"
else
  out=$(isql "$db" <<'SQL'
SET LIST ON;
SELECT addmonth(TIMESTAMP '2009-01-31 10:00:00', 1) AS A, addmonth(NULL, 1) AS B, fileversion() AS V FROM rdb$database;
SQL
)
  echo "$out"
  grep -q '^A  *2009-02-28 10:00:00.0000$' <<< "$out" || fail "addmonth result"
  grep -q '^B  *<null>$' <<< "$out" || fail "addmonth NULL"
  grep -q '^V  *tavro 20090925$' <<< "$out" || fail "fileversion"
fi

# The scripts must load into a UTF8 database too, where a CSTRING without a
# character set of its own takes UTF8 and its limits.
db8=$(cd "$work" && pwd)/isql-utf8.fdb
rm -f "$db8"
echo "CREATE DATABASE '$db8' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;" | isql > /dev/null || fail "create UTF8 database"
isql -i "$sql/tavro_udf.sql" "$db8" || fail "tavro_udf.sql in a UTF8 database"
isql -i "$sql/tavro_file.sql" "$db8" || fail "tavro_file.sql in a UTF8 database"
echo "DROP DATABASE;" | isql "$db8" > /dev/null || true

isql -i "$sql/tavro_file_drop.sql" "$db" || fail "tavro_file_drop.sql"
isql -i "$sql/tavro_udf_drop.sql" "$db" || fail "tavro_udf_drop.sql"
count=$(echo "SET LIST ON; $ours" | isql "$db" | awk '/^N /{print $2}')
[ "$count" = "0" ] || fail "drop scripts left $count functions"
echo "DROP DATABASE;" | isql "$db" > /dev/null || true
echo "declared $declared functions through isql-fb, called them, dropped them"
