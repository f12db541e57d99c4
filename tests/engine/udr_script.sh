#!/usr/bin/env bash
# The UDR declaration and drop scripts as a user runs them: through isql-fb, into
# fresh embedded databases (default character set NONE and UTF8), called once.
#   udr_script.sh <firebird-root> <work-dir> <sql-dir> <libtavro_udr.so>
set -euo pipefail
. "$(dirname "$0")/../../tools/rootenv.sh" "$1"
work=$2 sql=$3 lib=$4
fail() { echo "FAILED: $*"; exit 1; }
# The module shows the engine its plugin entry point and nothing else.
exported=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TDRB]$/ {print $3}' | sort | tr '\n' ' ')
[ "$exported" = "firebird_udr_plugin " ] || fail "libtavro_udr.so exports: $exported"

mkdir -p "$work"
count() { echo "SET LIST ON; SELECT COUNT(*) AS N FROM RDB\$FUNCTIONS WHERE RDB\$ENGINE_NAME = 'UDR';" | isql "$1" | awk '/^N /{print $2}'; }
declared=$(grep -c '^CREATE OR ALTER FUNCTION' "$sql/tavro_udr.sql")
for cs in NONE UTF8; do
  db=$(cd "$work" && pwd)/udr-$cs.fdb
  rm -f "$db"
  echo "CREATE DATABASE '$db' USER 'SYSDBA' DEFAULT CHARACTER SET $cs;" | isql > /dev/null || fail "create $cs database"
  check_engine "$db"
  isql -i "$sql/tavro_udr.sql" "$db" || fail "tavro_udr.sql in a $cs database"
  [ "$(count "$db")" = "$declared" ] || fail "expected $declared UDR functions in the $cs database, found $(count "$db")"
  out=$(isql "$db" <<'SQL'
SET LIST ON;
SELECT addmonth(TIMESTAMP '2009-01-31 10:00:00', 1) AS A, addmonth(NULL, 1) AS B, fileversion() AS V FROM rdb$database;
SQL
)
  grep -q '^A  *2009-02-28 10:00:00.0000$' <<< "$out" || fail "addmonth result: $out"
  grep -q '^B  *<null>$' <<< "$out" || fail "addmonth NULL: $out"
  grep -q '^V  *tavro 20090925$' <<< "$out" || fail "fileversion: $out"
  # A declaration that does not match the entry point is refused when it is made,
  # and the session goes on (refused only at its first call, it left the caller's
  # transaction unable to commit: "Transaction is in use").
  out=$("$FIREBIRD/bin/isql-fb" -q "$db" 2>&1 <<'SQL' || true
CREATE FUNCTION wrong_addday (A1 INTEGER) RETURNS INTEGER EXTERNAL NAME 'tavro_udr!addday' ENGINE UDR;
COMMIT;
CREATE TABLE after_refusal (a INTEGER);
COMMIT;
SET LIST ON;
SELECT COUNT(*) AS F, (SELECT COUNT(*) FROM rdb$relations WHERE rdb$relation_name = 'AFTER_REFUSAL') AS T FROM rdb$functions WHERE rdb$function_name = 'WRONG_ADDDAY';
SQL
)
  grep -q "does not match the library's function" <<< "$out" || fail "a wrong declaration was not refused: $out"
  grep -q '^F  *0$' <<< "$out" || fail "a wrong declaration was stored: $out"
  grep -q '^T  *1$' <<< "$out" || fail "the session did not go on after the refusal: $out"
  echo "DROP TABLE after_refusal; COMMIT;" | isql "$db" > /dev/null || fail "drop after_refusal"
  isql -i "$sql/tavro_udr_drop.sql" "$db" || fail "tavro_udr_drop.sql"
  [ "$(count "$db")" = "0" ] || fail "the drop script left $(count "$db") functions"
  echo "DROP DATABASE;" | isql "$db" > /dev/null || true
done
echo "declared $declared UDR functions through isql-fb in NONE and UTF8 databases, called them, dropped them"
