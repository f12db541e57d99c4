#!/usr/bin/env bash
# A database declared the way DBAs declare one: a few legacy functions at lengths
# and character sets of its own, some without the NULL keyword, used by a view,
# a procedure, a PSQL function, a package, a trigger, computed columns, a check
# constraint, a domain check and an expression index, with rows. tavro-declare
# moves it to UDR; every dependent must give what it gave before and the
# catalogue must keep the database's lengths; gbak must back it up and restore
# it; and the restored database must move back to legacy the same way.
#   move_udr.sh <firebird-root> <work-dir> <tavro-declare>
# isql and gbak are the root's engine's own (tools/fbroot.sh links them in), and
# the tool runs with the root's client library.
set -euo pipefail
. "$(dirname "$0")/../../tools/rootenv.sh" "$1"
work=$2 tool=$3
ISQL=$FIREBIRD/bin/isql-fb
GBAK=$FIREBIRD/bin/gbak
mkdir -p "$work"
work=$(cd "$work" && pwd)
db=$work/move.fdb restored=$work/restored.fdb backup=$work/move.fbk
rm -f "$db" "$restored" "$backup"
isql() { "$ISQL" -q -ch UTF8 "$@" 2>&1; }
fail() { echo "FAILED: $*"; exit 1; }

# Firebird 6 runs no legacy call (CSTRING fails at prepare, any other crashes the
# 6.0 snapshot), but it keeps legacy declarations and their dependents, under names
# it now claims ("LTRIM" is a built-in there, "QUARTER" a Firebird 5 keyword) as a
# restored database has them. Nothing calls a legacy function here: the move's
# own calls are of the UDR forms.
fb6=$work/fb6.fdb
rm -f "$fb6"
isql > /dev/null <<SQL || fail "create a database"
CREATE DATABASE '$fb6' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;
SQL
major=$(echo "SET LIST ON; SELECT rdb\$get_context('SYSTEM', 'ENGINE_VERSION') AS v FROM rdb\$database;" | isql "$fb6" | awk '$1 == "V" {print $2}')
if [ "${major%%.*}" -ge 6 ]; then
  isql -b "$fb6" > "$work/setup.log" <<'SQL' || { cat "$work/setup.log"; fail "set up the Firebird 6 database"; }
DECLARE EXTERNAL FUNCTION "LTRIM" CSTRING(60) CHARACTER SET ISO8859_1
  RETURNS CSTRING(60) CHARACTER SET ISO8859_1 FREE_IT ENTRY_POINT 'ltrim' MODULE_NAME 'tavro_udf';
DECLARE EXTERNAL FUNCTION "QUARTER" TIMESTAMP NULL RETURNS INTEGER FREE_IT ENTRY_POINT 'quarter' MODULE_NAME 'tavro_udf';
DECLARE EXTERNAL FUNCTION dayofmonth TIMESTAMP RETURNS INTEGER FREE_IT ENTRY_POINT 'dayofmonth' MODULE_NAME 'tavro_udf';
DECLARE EXTERNAL FUNCTION ib_strlen CSTRING(100) RETURNS INTEGER BY VALUE ENTRY_POINT 'IB_UDF_strlen' MODULE_NAME 'ib_udf';
COMMIT;
CREATE TABLE t (id INTEGER NOT NULL PRIMARY KEY, s VARCHAR(40) CHARACTER SET ISO8859_1, ts TIMESTAMP,
  c COMPUTED BY ("LTRIM"(s)), d COMPUTED BY (dayofmonth(ts)), q COMPUTED BY ("QUARTER"(ts)));
CREATE INDEX t_day ON t COMPUTED BY (dayofmonth(ts));
CREATE VIEW v (id, l, q) AS SELECT id, "LTRIM"(s), "QUARTER"(ts) FROM t;
COMMIT;
SQL
  rc=0
  "$tool" --move-to legacy "$fb6" --apply > "$work/fb6.log" 2>&1 || rc=$?
  [ $rc = 0 ] || fail "Firebird 6, nothing to move back: exit $rc: $(cat "$work/fb6.log")"
  "$tool" --move-to udr "$fb6" > "$work/fb6.sql" 2>&1 || fail "Firebird 6 dry run: $(cat "$work/fb6.sql")"
  for want in '^CREATE OR ALTER FUNCTION "PUBLIC"."LTRIM" \($' '^CREATE OR ALTER FUNCTION "PUBLIC"."QUARTER" \($' \
              '^-- NULL change: DAYOFMONTH: .*: computed column T\.D, index T_DAY$' '^-- stays legacy, module ib_udf: IB_STRLEN \(CSTRING\)$' \
              '^-- Firebird 6 has no CSTRING' '^ALTER INDEX "PUBLIC"."T_DAY" INACTIVE'; do
    grep -Eq "$want" "$work/fb6.sql" || fail "Firebird 6 dry run does not give $want: $(cat "$work/fb6.sql")"
  done
  # Made on Firebird 6 over a legacy function, a computed column and a view column
  # have the type CSTRING, which the engine then cannot read; the move makes them
  # again over the UDR form.
  cstrings() {
    echo "SET LIST ON; SELECT CAST(LIST(TRIM(rf.RDB\$RELATION_NAME) || '.' || TRIM(rf.RDB\$FIELD_NAME), ' ') AS VARCHAR(200)) AS n
      FROM RDB\$RELATION_FIELDS rf JOIN RDB\$FIELDS f ON f.RDB\$FIELD_NAME = rf.RDB\$FIELD_SOURCE
      AND f.RDB\$SCHEMA_NAME = rf.RDB\$FIELD_SOURCE_SCHEMA_NAME WHERE f.RDB\$FIELD_TYPE = 40;" | isql "$fb6" | awk '$1 == "N" {$1 = ""; print}'
  }
  [ "$(cstrings)" = " T.C V.L" ] || fail "Firebird 6: columns typed CSTRING before the move: '$(cstrings)'"
  "$tool" --move-to udr "$fb6" --apply > "$work/fb6.log" 2>&1 || fail "Firebird 6 move: $(cat "$work/fb6.log")"
  [ "$(cstrings)" = " <null>" ] || fail "Firebird 6: columns typed CSTRING after the move: '$(cstrings)'"
  for want in 'CSTRING was .*: computed column T.C$' 'CSTRING was .*: view V$'; do
    grep -q -- "$want" "$work/fb6.log" || fail "Firebird 6: not said: $want: $(cat "$work/fb6.log")"
  done
  got=$(isql "$fb6" <<'SQL'
SET LIST ON;
INSERT INTO t (id, s, ts) VALUES (1, '   ab', TIMESTAMP '2020-08-05 10:00:00');
INSERT INTO t (id, s, ts) VALUES (2, NULL, NULL);
SELECT id, c, d, q FROM t ORDER BY id;
SELECT l, q AS vq FROM v WHERE id = 1;
SELECT "LTRIM"('  x') AS lx, "QUARTER"(TIMESTAMP '2020-11-01 00:00:00') AS qx FROM rdb$database;
SET PLAN ON;
SELECT id FROM t WHERE dayofmonth(ts) = 5;
SQL
)
  for want in '^C  *ab$' '^D  *5$' '^Q  *3$' '^L  *ab$' '^VQ  *3$' '^LX  *x$' '^QX  *4$' 'INDEX \("PUBLIC"."T_DAY"\)'; do
    grep -Eq "$want" <<< "$got" || fail "Firebird 6 after the move: no $want in: $got"
  done
  # The historic dayofmonth without NULL: NULL now gives NULL.
  [ "$(awk '$1 == "ID" {id = $2} $1 == "D" && id == 2 {print $2}' <<< "$got")" = "<null>" ] || fail "dayofmonth(NULL): $got"
  # Legacy on Firebird 6 is refused before anything changes.
  rc=0
  "$tool" --move-to legacy "$fb6" --apply > "$work/fb6.log" 2>&1 || rc=$?
  [ $rc = 1 ] || fail "--move-to legacy on Firebird 6: exit $rc: $(cat "$work/fb6.log")"
  grep -q "cannot run legacy declarations" "$work/fb6.log" || fail "--move-to legacy on Firebird 6: $(cat "$work/fb6.log")"
  [ "$(grep -vc 'left untouched' "$work/fb6.log")" = 1 ] || fail "--move-to legacy on Firebird 6: not one line: $(cat "$work/fb6.log")"
  echo "DROP DATABASE;" | isql "$fb6" > /dev/null || true
  echo "Firebird $major: moved legacy declarations under names the engine claims (\"LTRIM\", \"QUARTER\") to UDR in schema PUBLIC; legacy refused"
  exit 0
fi
echo "DROP DATABASE;" | isql "$fb6" > /dev/null || true

isql > /dev/null <<SQL || fail "create the database"
CREATE DATABASE '$db' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;
SQL
check_engine "$db"
isql -b "$db" > "$work/setup.log" <<'SQL' || { cat "$work/setup.log"; fail "set up the legacy database"; }
-- Lengths and sets of this database's own, not the library's; dayofmonth and
-- ltrim as historic declarations without NULL.
DECLARE EXTERNAL FUNCTION ltrim CSTRING(60) CHARACTER SET ISO8859_1
  RETURNS CSTRING(60) CHARACTER SET ISO8859_1 FREE_IT ENTRY_POINT 'ltrim' MODULE_NAME 'tavro_udf';
DECLARE EXTERNAL FUNCTION dayofmonth TIMESTAMP
  RETURNS INTEGER FREE_IT ENTRY_POINT 'dayofmonth' MODULE_NAME 'tavro_udf';
DECLARE EXTERNAL FUNCTION addday TIMESTAMP NULL, INTEGER NULL
  RETURNS TIMESTAMP FREE_IT ENTRY_POINT 'addday' MODULE_NAME 'tavro_udf';
DECLARE EXTERNAL FUNCTION "U_Upper" CSTRING(40) CHARACTER SET UTF8 NULL
  RETURNS CSTRING(80) CHARACTER SET UTF8 FREE_IT ENTRY_POINT 'u_upper' MODULE_NAME 'tavro_udf';
DECLARE EXTERNAL FUNCTION strblob CSTRING(200) CHARACTER SET NONE NULL, BLOB
  RETURNS PARAMETER 2 ENTRY_POINT 'strblob' MODULE_NAME 'tavro_udf';
DECLARE EXTERNAL FUNCTION euler RETURNS DOUBLE PRECISION BY VALUE ENTRY_POINT 'euler' MODULE_NAME 'tavro_udf';
-- Under a module name of the database's own (moved only with --module).
DECLARE EXTERNAL FUNCTION addmonth_own TIMESTAMP NULL, INTEGER NULL
  RETURNS TIMESTAMP FREE_IT ENTRY_POINT 'addmonth' MODULE_NAME 'own_tavro';
-- Not ours, and ours but not mappable: both must stay as they are.
DECLARE EXTERNAL FUNCTION ib_strlen CSTRING(100) RETURNS INTEGER BY VALUE ENTRY_POINT 'IB_UDF_strlen' MODULE_NAME 'ib_udf';
DECLARE EXTERNAL FUNCTION no_such CSTRING(10) RETURNS INTEGER BY VALUE ENTRY_POINT 'no_such_entry' MODULE_NAME 'tavro_udf';
DECLARE EXTERNAL FUNCTION dom_double DOUBLE PRECISION RETURNS INTEGER FREE_IT ENTRY_POINT 'dayofmonth' MODULE_NAME 'tavro_udf';
COMMIT;

CREATE DOMAIN word AS VARCHAR(20) CHARACTER SET ISO8859_1 CHECK (ltrim(VALUE) <> 'bad');
CREATE TABLE t (
  id INTEGER NOT NULL PRIMARY KEY,
  s VARCHAR(40) CHARACTER SET ISO8859_1,
  u VARCHAR(20),
  ts TIMESTAMP,
  w word,
  c COMPUTED BY (ltrim(s)),
  d COMPUTED BY (dayofmonth(ts)),
  CONSTRAINT t_not_zz CHECK (ltrim(s) <> 'zz'));
CREATE INDEX t_day ON t COMPUTED BY (dayofmonth(ts));
CREATE VIEW v (id, l, up, tomorrow, e) AS
  SELECT id, ltrim(s), "U_Upper"(u), addday(ts, 1), euler() FROM t;
SET TERM ^;
CREATE TRIGGER t_bi FOR t BEFORE INSERT AS
BEGIN
  new.s = ltrim(new.s);
END^
CREATE PROCEDURE p (x VARCHAR(30) CHARACTER SET ISO8859_1, n INTEGER = 2)
  RETURNS (trimmed VARCHAR(60) CHARACTER SET ISO8859_1, up VARCHAR(80), b BLOB SUB_TYPE 0, later TIMESTAMP) AS
BEGIN
  trimmed = ltrim(x);
  up = "U_Upper"(x);
  b = strblob(x || '  ');
  later = addday(TIMESTAMP '2020-02-28 12:00:00', n);
  SUSPEND;
END^
CREATE FUNCTION day_plus (x TIMESTAMP, k INTEGER NOT NULL) RETURNS INTEGER AS
BEGIN
  RETURN dayofmonth(x) + k;
END^
CREATE PACKAGE pk AS
BEGIN
  FUNCTION tidy (x VARCHAR(40) CHARACTER SET ISO8859_1) RETURNS VARCHAR(60) CHARACTER SET ISO8859_1;
END^
CREATE PACKAGE BODY pk AS
BEGIN
  FUNCTION tidy (x VARCHAR(40) CHARACTER SET ISO8859_1) RETURNS VARCHAR(60) CHARACTER SET ISO8859_1 AS
  BEGIN
    RETURN '[' || ltrim(x) || ']';
  END
END^
SET TERM ;^
COMMIT;
GRANT EXECUTE ON FUNCTION ltrim TO USER app_user;
GRANT EXECUTE ON FUNCTION "U_Upper" TO PUBLIC;
COMMIT;
INSERT INTO t (id, s, u, ts, w) VALUES (1, '   ab c', 'straße', TIMESTAMP '2009-01-31 10:00:00', 'ok');
INSERT INTO t (id, s, u, ts, w) VALUES (2, 'x', 'ÄÖÜ', TIMESTAMP '2012-02-29 00:00:00', ' fine');
INSERT INTO t (id, s, u, ts, w) VALUES (3, '', '', TIMESTAMP '1999-12-05 23:59:59', 'w');
COMMIT;
SQL

# Everything the dependents give, in one text. The failed inserts name the check
# trigger, whose name a rebuilt constraint does not keep: that line is left out.
probe() {
  isql "$1" <<'SQL' | grep -v "^-At trigger" || true
SET LIST ON;
SELECT id, s, c, d FROM t ORDER BY id;
SELECT * FROM v ORDER BY id;
SELECT trimmed, up, CAST(b AS VARCHAR(100) CHARACTER SET OCTETS) AS b, later FROM p('  Grüße ');
SELECT id, day_plus(ts, 100) AS dp, pk.tidy(s) AS tidy FROM t ORDER BY id;
SET PLAN ON;
SELECT id FROM t WHERE dayofmonth(ts) = 5;
SET PLAN OFF;
INSERT INTO t (id, s, u, ts, w) VALUES (10, '   by trigger', 'q', TIMESTAMP '2020-01-01 00:00:00', 'w') RETURNING s, c;
INSERT INTO t (id, s, u, ts, w) VALUES (11, '   zz', 'q', TIMESTAMP '2020-01-01 00:00:00', 'w');
INSERT INTO t (id, s, u, ts, w) VALUES (12, 'w', 'q', TIMESTAMP '2020-01-01 00:00:00', '  bad');
ROLLBACK;
SQL
}

# Each function with its engine, module and the characters and set of each text.
catalogue() {
  isql "$1" <<'SQL' | awk 'NF' || true
SET LIST ON;
SELECT TRIM(f.RDB$FUNCTION_NAME) || ' ' || COALESCE(TRIM(f.RDB$ENGINE_NAME), 'legacy') AS fn,
  (SELECT CAST(LIST(a.RDB$ARGUMENT_POSITION || ':' ||
     COALESCE(NULLIF(COALESCE(fl.RDB$CHARACTER_LENGTH, a.RDB$CHARACTER_LENGTH), 0),
              COALESCE(fl.RDB$FIELD_LENGTH, a.RDB$FIELD_LENGTH) / cs.RDB$BYTES_PER_CHARACTER) || ':' ||
     COALESCE(TRIM(cs.RDB$CHARACTER_SET_NAME), '-'), ' ') AS VARCHAR(400))
   FROM RDB$FUNCTION_ARGUMENTS a LEFT JOIN RDB$FIELDS fl ON fl.RDB$FIELD_NAME = a.RDB$FIELD_SOURCE
   LEFT JOIN RDB$CHARACTER_SETS cs ON cs.RDB$CHARACTER_SET_ID = COALESCE(fl.RDB$CHARACTER_SET_ID, a.RDB$CHARACTER_SET_ID)
   WHERE a.RDB$FUNCTION_NAME = f.RDB$FUNCTION_NAME AND a.RDB$PACKAGE_NAME IS NULL
     AND COALESCE(fl.RDB$FIELD_TYPE, a.RDB$FIELD_TYPE) IN (14, 37, 40)) AS texts
FROM RDB$FUNCTIONS f WHERE COALESCE(f.RDB$SYSTEM_FLAG, 0) = 0 AND f.RDB$PACKAGE_NAME IS NULL
  AND (f.RDB$MODULE_NAME IS NOT NULL OR f.RDB$ENGINE_NAME = 'UDR')
ORDER BY f.RDB$FUNCTION_NAME;
SQL
}
# EXECUTE granted on the functions to others than their owner.
granted() {
  echo "SET LIST ON; SELECT TRIM(RDB\$RELATION_NAME) || ' ' || TRIM(RDB\$USER) AS g FROM RDB\$USER_PRIVILEGES
    WHERE RDB\$OBJECT_TYPE = 15 AND RDB\$PRIVILEGE = 'X' AND RDB\$USER <> 'SYSDBA' ORDER BY 1;" | isql "$1" | awk '$1 == "G" {print $2, $3}'
}
engines() { catalogue "$1" | awk '$1 == "FN" {print $2, $3}'; }
texts() { catalogue "$1" | awk '$1 == "FN" {n = $2} $1 == "TEXTS" {$1 = ""; print n $0}'; }
engine_of() { engines "$1" | awk -v f="$2" '$1 == f {print $2}'; }

before=$(probe "$db")
echo "$before" > "$work/before.txt"
# The probe must have run: exact values from every kind of dependent.
for want in '^C  *ab c$' '^D  *31$' '^UP  *STRASSE$' '^TOMORROW  *2012-03-01 00:00:00.0000$' '^E  *2.71828182845904' \
            '^TRIMMED  *Grüße *$' '^UP  *GRÜSSE *$' '^B  *20204772FCDF65$' '^LATER  *2020-03-01 12:00:00.0000$' '^DP  *131$' '^TIDY  *\[ab c\]$' \
            'INDEX \(T_DAY\)' '^S  *by trigger$' 'T_NOT_ZZ' 'validation error for column "T"."W"'; do
  grep -Eq "$want" <<< "$before" || fail "the legacy database does not give $want: $before"
done
[ "$(grep -c 'Statement failed' <<< "$before")" = 2 ] || fail "expected exactly the two refused inserts: $before"
texts_before=$(texts "$db")
grants_before=$(granted "$db")
[ "$grants_before" = "$(printf 'LTRIM APP_USER\nU_Upper PUBLIC')" ] || fail "grants: $grants_before"

# Without --apply nothing changes.
"$tool" --move-to udr "$db" --module own_tavro > "$work/to-udr.sql" 2> "$work/to-udr.err" || fail "dry run: $(cat "$work/to-udr.err")"
[ "$(engine_of "$db" LTRIM)" = legacy ] || fail "a dry run changed the database"
grep -q '^CREATE OR ALTER FUNCTION "LTRIM"' "$work/to-udr.sql" || fail "dry run printed no statement for LTRIM"
for f in NO_SUCH DOM_DOUBLE; do
  grep -q "left untouched: $f:" "$work/to-udr.err" || fail "$f not reported: $(cat "$work/to-udr.err")"
done

# What the dry run reports before anything is applied: every dependent whose
# results change with NULL (dayofmonth and ltrim were declared without it), the
# legacy declarations of other modules that stay and what later engines do with
# them, and who may move.
plan=$(cat "$work/to-udr.sql")
for want in \
  '^-- NULL change: DAYOFMONTH: .*: computed column T\.D, function DAY_PLUS, index T_DAY$' \
  '^-- NULL change: LTRIM: .*: check constraint T_NOT_ZZ on T, computed column T\.C, domain WORD, package PK, procedure P, trigger T_BI, view V$' \
  '^-- stays legacy, module ib_udf: IB_STRLEN \(CSTRING\)$' \
  '^-- stays legacy, module tavro_udf: DOM_DOUBLE \(ours, left untouched\), NO_SUCH \(CSTRING\) \(ours, left untouched\)$' \
  '^-- Firebird 4 and 5 load these modules only from a directory that UdfAccess' \
  '^-- Firebird 6 has no CSTRING' '^-- Firebird 6.0 .*crashes the engine' \
  '^-- who may move: SYSDBA, the database.s owner \(SYSDBA\), a user with the role RDB\$ADMIN, or the owner of what it alters \(SYSDBA\); you are SYSDBA$'; do
  grep -Eq "$want" <<< "$plan" || fail "the dry run does not report $want: $plan"
done
grep -q 'NULL change: ADDDAY' <<< "$plan" && fail "ADDDAY, declared with NULL, reported as a NULL change"
grep -q "you (SYSDBA) are none" <<< "$plan" && fail "SYSDBA told it may not move"

# Inactive user indexes, by name.
inactive() {
  echo "SET LIST ON; SELECT TRIM(RDB\$INDEX_NAME) AS i FROM RDB\$INDICES WHERE COALESCE(RDB\$SYSTEM_FLAG, 0) = 0
    AND RDB\$INDEX_INACTIVE <> 0 ORDER BY 1;" | isql "$1" | awk '$1 == "I" {print $2}'
}
[ -z "$(inactive "$db")" ] || fail "inactive indexes before the move: $(inactive "$db")"

# A user who owns none of it is told who may move, and refused with nothing changed.
plan=$("$tool" --move-to udr "$db" --user APP_USER 2>&1) || fail "dry run as APP_USER: $plan"
grep -q '^-- you (APP_USER) are none of these' <<< "$plan" || fail "APP_USER not told: $plan"
rc=0
"$tool" --move-to udr "$db" --user APP_USER --apply > "$work/app.log" 2>&1 || rc=$?
[ $rc = 1 ] || fail "a move by APP_USER exited $rc: $(cat "$work/app.log")"
grep -q 'may be run by the owner of the functions' "$work/app.log" || fail "APP_USER refused without saying who may: $(cat "$work/app.log")"
grep -q "refused; nothing changed" "$work/app.log" || fail "APP_USER: $(cat "$work/app.log")"
[ "$(engine_of "$db" LTRIM)" = legacy ] || fail "a refused move by APP_USER changed the database"
[ -z "$(inactive "$db")" ] || fail "a refused move left indexes inactive: $(inactive "$db")"
# With the role RDB$ADMIN granted and named, the same user may move (on a copy).
cp "$db" "$work/admin.fdb"
echo 'GRANT RDB$ADMIN TO APP_USER; COMMIT;' | isql "$work/admin.fdb" > /dev/null
"$tool" --move-to udr "$work/admin.fdb" --user APP_USER --role 'RDB$ADMIN' --apply > "$work/app.log" 2>&1 \
  || fail "APP_USER with RDB\$ADMIN: $(cat "$work/app.log")"
grep -q 'you are APP_USER with the role RDB\$ADMIN$' "$work/app.log" || fail "the role not said: $(cat "$work/app.log")"
grep -q 'are none of these' "$work/app.log" && fail "APP_USER with RDB\$ADMIN told it may not move"
[ "$(engine_of "$work/admin.fdb" LTRIM)" = UDR ] || fail "APP_USER with RDB\$ADMIN did not move"
rm -f "$work/admin.fdb"

# A module named on request that holds nothing of ours, or nothing at all, is bad input.
for m in ib_udf no_such_module; do
  "$tool" --move-to udr "$db" --module "$m" --apply > "$work/module.log" 2>&1 && fail "--module $m was accepted"
  [ $? = 2 ] || fail "--module $m: exit status not 2"
  [ "$(wc -l < "$work/module.log")" = 1 ] || fail "--module $m: not one line: $(cat "$work/module.log")"
done
grep -q "no declaration in .* uses it" "$work/module.log" || fail "--module no_such_module: $(cat "$work/module.log")"
[ "$(engine_of "$db" LTRIM)" = legacy ] || fail "a refused --module changed the database"

# A server that cannot load the new form: the move is undone before it commits.
no_udr=$work/root-without-udr no_udf=$work/root-without-udf
rm -rf "$no_udr" "$no_udf" "$work/empty"
# Copies without the lock files, which the other tests' engines in this root
# create and remove meanwhile.
copy_root() {
  mkdir -p "$2/lock"
  local e
  for e in "$1"/*; do
    [ "$e" = "$1/lock" ] || cp -a "$e" "$2/"
  done
}
copy_root "$FIREBIRD" "$no_udr"
copy_root "$FIREBIRD" "$no_udf"
mkdir -p "$work/empty"
sed -i -E "s|^([[:space:]]*path[[:space:]]*=).*|\1 $work/empty|" "$no_udr/plugins.conf"
sed -i -E "s|^[[:space:]]*UdfAccess.*|UdfAccess = None|" "$no_udf/firebird.conf"
without_udr() { FIREBIRD=$no_udr FIREBIRD_LOCK=$no_udr/lock "$tool" "$@"; }
without_udf() { FIREBIRD=$no_udf FIREBIRD_LOCK=$no_udf/lock "$tool" "$@"; }
if without_udr --move-to udr "$db" --apply > "$work/no-udr.log" 2>&1; then fail "moved to UDR without the module"; fi
grep -q "nothing changed" "$work/no-udr.log" || fail "no module: $(cat "$work/no-udr.log")"
[ "$(grep -vc "left untouched" "$work/no-udr.log")" = 2 ] || fail "a refusal not of two lines (the cause, nothing changed): $(cat "$work/no-udr.log")"
rc=0
without_udr --move-to udr "$db" --apply > /dev/null 2>&1 || rc=$?
[ $rc = 1 ] || fail "a move refused for want of the module exited $rc, not 1"
# The index the move deactivated before it was refused is active again.
[ -z "$(inactive "$db")" ] || fail "the refused move left indexes inactive: $(inactive "$db")"
[ "$(engine_of "$db" LTRIM)" = legacy ] || fail "a failed move changed the database"
failed_probe=$(probe "$db")
[ "$failed_probe" = "$before" ] || { diff <(echo "$before") <(echo "$failed_probe") || true; fail "a failed move changed what the dependents give"; }

# Upgrade day, restore first: a backup of the legacy database restored where the
# legacy libraries cannot load (UdfAccess = None, as on Firebird 4 and 5 by
# default). gbak fails at the index on dayofmonth and leaves the database in
# single-user maintenance with that index inactive; the tool moves it as it is
# and activates the index, naming it.
"$GBAK" -b -user SYSDBA "$db" "$work/legacy.fbk" > "$work/gbak.log" 2>&1 || fail "gbak backup: $(cat "$work/gbak.log")"
upgraded=$work/upgraded.fdb
rm -f "$upgraded" "$work/upgraded-copy.fdb"
if FIREBIRD=$no_udf FIREBIRD_LOCK=$no_udf/lock "$GBAK" -c -user SYSDBA "$work/legacy.fbk" "$upgraded" > "$work/gbak.log" 2>&1; then
  fail "the restore without UdfAccess did not fail: $(cat "$work/gbak.log")"
fi
grep -q "Database is not online" "$work/gbak.log" || fail "gbak: $(cat "$work/gbak.log")"
in_no_udf() { FIREBIRD=$no_udf FIREBIRD_LOCK=$no_udf/lock "$@"; }
mode=$(echo "SET LIST ON; SELECT MON\$SHUTDOWN_MODE AS m FROM MON\$DATABASE;" | in_no_udf "$ISQL" -q "$upgraded" | awk '$1 == "M" {print $2}')
[ "$mode" = 2 ] || fail "the failed restore left shutdown mode '$mode', not single-user maintenance"
[ "$(in_no_udf inactive "$upgraded")" = T_DAY ] || fail "inactive after the failed restore: $(in_no_udf inactive "$upgraded")"
cp "$upgraded" "$work/upgraded-copy.fdb"
in_no_udf "$tool" --move-to udr "$upgraded" --apply > "$work/upgraded.log" 2>&1 || fail "move after the failed restore: $(cat "$work/upgraded.log")"
grep -q '^-- activated index T_DAY$' "$work/upgraded.log" || fail "T_DAY not named as activated: $(cat "$work/upgraded.log")"
grep -q '^-- the database is still in single-user maintenance: gfix -online' "$work/upgraded.log" || fail "maintenance not said: $(cat "$work/upgraded.log")"
[ -z "$(in_no_udf inactive "$upgraded")" ] || fail "inactive after the move: $(in_no_udf inactive "$upgraded")"
[ "$(engine_of "$upgraded" DAYOFMONTH)" = UDR ] || fail "DAYOFMONTH not moved after the failed restore"
upgraded_probe=$(in_no_udf probe "$upgraded")
[ "$upgraded_probe" = "$before" ] || { diff <(echo "$before") <(echo "$upgraded_probe") || true; fail "the restored and moved database differs (plans included)"; }
# --leave-inactive leaves such an index alone, and says nothing of activating it.
in_no_udf "$tool" --move-to udr "$work/upgraded-copy.fdb" --leave-inactive --apply > "$work/upgraded.log" 2>&1 || fail "--leave-inactive: $(cat "$work/upgraded.log")"
[ "$(in_no_udf inactive "$work/upgraded-copy.fdb")" = T_DAY ] || fail "--leave-inactive activated: $(in_no_udf inactive "$work/upgraded-copy.fdb")"
grep -q 'activated' "$work/upgraded.log" && fail "--leave-inactive reported an activation: $(cat "$work/upgraded.log")"
# A database shut down in full cannot be opened: the tool says what to run first.
gfix=$(dirname "$GBAK")/gfix
[ -x "$gfix" ] || gfix=gfix
FIREBIRD=$no_udf FIREBIRD_LOCK=$no_udf/lock "$gfix" -shut full -force 0 -user SYSDBA "$work/upgraded-copy.fdb" 2>&1 \
  || fail "gfix -shut full"
rc=0
in_no_udf "$tool" --move-to udr "$work/upgraded-copy.fdb" > "$work/upgraded.log" 2>&1 || rc=$?
[ $rc = 2 ] || fail "a database shut down in full: exit $rc"
grep -q 'gfix -online single' "$work/upgraded.log" || fail "full shutdown: $(cat "$work/upgraded.log")"
[ "$(grep -c . "$work/upgraded.log")" = 1 ] || fail "full shutdown: not one line: $(cat "$work/upgraded.log")"
rm -f "$work/upgraded-copy.fdb"

"$tool" --move-to udr "$db" --module own_tavro --apply > "$work/to-udr.log" 2>&1 || fail "move to UDR: $(cat "$work/to-udr.log")"
after=$(probe "$db")
[ "$after" = "$before" ] || { diff <(echo "$before") <(echo "$after") || true; fail "dependents changed with the move to UDR"; }
for f in LTRIM DAYOFMONTH ADDDAY U_Upper STRBLOB EULER ADDMONTH_OWN; do
  [ "$(engine_of "$db" "$f")" = UDR ] || fail "$f is not UDR after the move: $(engines "$db")"
done
for f in IB_STRLEN NO_SUCH DOM_DOUBLE; do
  [ "$(engine_of "$db" "$f")" = legacy ] || fail "$f was changed: $(engines "$db")"
done
[ "$(texts "$db")" = "$texts_before" ] || fail "lengths or sets changed: $(texts "$db") against $texts_before"
grep -q '^LTRIM 0:60:ISO8859_1 1:60:ISO8859_1$' <<< "$texts_before" || fail "LTRIM lengths: $texts_before"
grep -q '^U_Upper 0:80:UTF8 1:40:UTF8$' <<< "$texts_before" || fail "U_Upper lengths: $texts_before"
[ "$(granted "$db")" = "$grants_before" ] || fail "grants after the move: $(granted "$db")"
# The NULL keyword: a historic declaration passed a zero day for NULL (day 17 of
# November 1858); the UDR form passes NULL.
nulls=$(echo "SET LIST ON; SELECT dayofmonth(NULL) AS n, addday(NULL, 1) AS m FROM rdb\$database;" | isql "$db")
grep -q '^N  *<null>$' <<< "$nulls" || fail "dayofmonth(NULL) after the move: $nulls"

# Moved again: nothing to move, said as such, exit 0, nothing changed.
"$tool" --move-to udr "$db" --apply > "$work/again.log" 2>&1 || fail "a second move exited $?: $(cat "$work/again.log")"
grep -q "^-- nothing to move in $db; nothing changed$" "$work/again.log" || fail "a second move: $(cat "$work/again.log")"

# gbak: the moved database backs up and restores, and the restore gives the same.
"$GBAK" -b -user SYSDBA "$db" "$backup" > "$work/gbak.log" 2>&1 || fail "gbak backup: $(cat "$work/gbak.log")"
"$GBAK" -c -user SYSDBA "$backup" "$restored" > "$work/gbak.log" 2>&1 || fail "gbak restore: $(cat "$work/gbak.log")"
restored_probe=$(probe "$restored")
[ "$restored_probe" = "$before" ] || { diff <(echo "$before") <(echo "$restored_probe") || true; fail "the restored database differs"; }
[ "$(texts "$restored")" = "$texts_before" ] || fail "lengths after the restore: $(texts "$restored")"
# Restored where the UDR module was missing. Firebird 3 stops at the index on
# dayofmonth ("Exiting before completion"), leaving the tables and rows without
# the functions, views, procedures or triggers: the tool has nothing to move and
# says that the restore must be run again. Firebird 5 restores the rest and
# leaves the index inactive: the tool, with the module in place, has nothing to
# move and activates it.
nomod=$work/restored-without-module.fdb
rm -f "$nomod"
if FIREBIRD=$no_udr FIREBIRD_LOCK=$no_udr/lock "$GBAK" -c -user SYSDBA "$backup" "$nomod" > "$work/gbak.log" 2>&1; then
  fail "a restore without the UDR module did not fail: $(cat "$work/gbak.log")"
fi
[ "$(inactive "$nomod")" = T_DAY ] || fail "inactive after a restore without the module: '$(inactive "$nomod")'"
"$tool" --move-to udr "$nomod" --apply > "$work/nomod.log" 2>&1 || fail "after a restore without the module: $(cat "$work/nomod.log")"
grep -q '^-- nothing to move$' "$work/nomod.log" || fail "not said that nothing moves: $(cat "$work/nomod.log")"
if grep -q "Exiting before completion" "$work/gbak.log"; then
  grep -q '^-- index T_DAY is inactive and calls a function of ours that the database does not declare' "$work/nomod.log" \
    || fail "the stopped restore not reported: $(cat "$work/nomod.log")"
  [ "$(inactive "$nomod")" = T_DAY ] || fail "the tool changed the stopped restore: '$(inactive "$nomod")'"
else
  grep -q '^-- activated index T_DAY$' "$work/nomod.log" || fail "T_DAY not activated: $(cat "$work/nomod.log")"
  [ -z "$(inactive "$nomod")" ] || fail "inactive after the tool: $(inactive "$nomod")"
fi
echo "DROP DATABASE;" | isql "$nomod" > /dev/null || true

if without_udf --move-to legacy "$restored" --apply > "$work/no-udf.log" 2>&1; then fail "moved back without UdfAccess"; fi
grep -q "nothing changed" "$work/no-udf.log" || fail "no UdfAccess: $(cat "$work/no-udf.log")"
[ "$(engine_of "$restored" LTRIM)" = UDR ] || fail "a failed move back changed the database"
failed_probe=$(probe "$restored")
[ "$failed_probe" = "$before" ] || { diff <(echo "$before") <(echo "$failed_probe") || true; fail "a failed move back changed what the dependents give"; }

# The way back, from the restored database (whose argument rows a restore emptied).
"$tool" --move-to legacy "$restored" --apply > "$work/to-legacy.log" 2>&1 || fail "move to legacy: $(cat "$work/to-legacy.log")"
back=$(probe "$restored")
[ "$back" = "$before" ] || { diff <(echo "$before") <(echo "$back") || true; fail "dependents changed with the move back"; }
for f in LTRIM DAYOFMONTH ADDDAY U_Upper STRBLOB EULER ADDMONTH_OWN; do
  [ "$(engine_of "$restored" "$f")" = legacy ] || fail "$f is not legacy after the move back: $(engines "$restored")"
done
[ "$(texts "$restored")" = "$texts_before" ] || fail "lengths after the move back: $(texts "$restored")"
[ "$(granted "$restored")" = "$grants_before" ] || fail "grants after the move back: $(granted "$restored")"
# Moved back, every argument carries NULL: NULL stays NULL.
nulls=$(echo "SET LIST ON; SELECT dayofmonth(NULL) AS n FROM rdb\$database;" | isql "$restored")
grep -q '^N  *<null>$' <<< "$nulls" || fail "dayofmonth(NULL) after the move back: $nulls"
# A second move finds nothing more to do.
"$tool" --move-to legacy "$restored" > "$work/again.sql" 2>&1 || fail "second move: $(cat "$work/again.sql")"
grep -q '^/\* tavro-declare --move-to legacy: 0 functions' "$work/again.sql" || fail "a second move back is not empty: $(cat "$work/again.sql")"

# A dialect 1 database (old ones often are): its statements go in dialect 1.
d1=$work/dialect1.fdb
rm -f "$d1"
isql > /dev/null <<SQL || fail "create the dialect 1 database"
SET SQL DIALECT 1;
CREATE DATABASE '$d1' USER 'SYSDBA';
DECLARE EXTERNAL FUNCTION addday TIMESTAMP NULL, INTEGER NULL RETURNS TIMESTAMP FREE_IT ENTRY_POINT 'addday' MODULE_NAME 'tavro_udf';
COMMIT;
CREATE VIEW v1 (a) AS SELECT addday(CAST('2009-01-31' AS TIMESTAMP), 1) FROM rdb\$database;
COMMIT;
SQL
d1_probe() { echo "SET LIST ON; SELECT a FROM v1;" | isql "$d1"; }
[ "$(d1_probe | awk '$1 == "A" {print $2}')" = 01-FEB-2009 ] || fail "dialect 1 view: $(d1_probe)"
"$tool" --move-to udr "$d1" --apply > "$work/d1.log" 2>&1 || fail "dialect 1 move to UDR: $(cat "$work/d1.log")"
[ "$(engine_of "$d1" ADDDAY)" = UDR ] || fail "dialect 1: not UDR"
[ "$(d1_probe | awk '$1 == "A" {print $2}')" = 01-FEB-2009 ] || fail "dialect 1 view after the move: $(d1_probe)"
"$tool" --move-to legacy "$d1" --apply > "$work/d1.log" 2>&1 || fail "dialect 1 move back: $(cat "$work/d1.log")"
[ "$(engine_of "$d1" ADDDAY)" = legacy ] || fail "dialect 1: not legacy again"
[ "$(d1_probe | awk '$1 == "A" {print $2}')" = 01-FEB-2009 ] || fail "dialect 1 view after the move back: $(d1_probe)"

# A step after the commit that fails: a unique index on an expression, inactive
# while a duplicate came in, cannot be activated. The move stays done, the exit
# status is 3, and the statement that finishes it is printed.
u=$work/unfinished.fdb
rm -f "$u"
isql > /dev/null <<SQL || fail "create the database with a unique expression index"
CREATE DATABASE '$u' USER 'SYSDBA';
DECLARE EXTERNAL FUNCTION ltrim CSTRING(20) NULL RETURNS CSTRING(20) FREE_IT ENTRY_POINT 'ltrim' MODULE_NAME 'tavro_udf';
COMMIT;
CREATE TABLE w (s VARCHAR(20));
CREATE UNIQUE INDEX w_trim ON w COMPUTED BY (ltrim(s));
COMMIT;
ALTER INDEX w_trim INACTIVE;
COMMIT;
INSERT INTO w VALUES (' a');
INSERT INTO w VALUES ('a');
COMMIT;
SQL
rc=0
"$tool" --move-to udr "$u" --apply > "$work/unfinished.log" 2> "$work/unfinished.err" || rc=$?
[ $rc = 3 ] || fail "an index that cannot be activated after the move: exit $rc: $(cat "$work/unfinished.log" "$work/unfinished.err")"
[ "$(engine_of "$u" LTRIM)" = UDR ] || fail "exit 3 without the move done"
grep -q 'the move is committed, but a step after it failed' "$work/unfinished.err" || fail "status 3: $(cat "$work/unfinished.err")"
grep -q '^  ALTER INDEX "W_TRIM" ACTIVE;$' "$work/unfinished.err" || fail "status 3 printed no statement: $(cat "$work/unfinished.err")"
grep -q '^-- applied' "$work/unfinished.log" && fail "status 3 said applied: $(cat "$work/unfinished.log")"
echo "DROP DATABASE;" | isql "$u" > /dev/null || true

echo "DROP DATABASE;" | isql "$restored" > /dev/null || true
echo "DROP DATABASE;" | isql "$d1" > /dev/null || true
version=$(echo "SET LIST ON; SELECT rdb\$get_context('SYSTEM', 'ENGINE_VERSION') AS v FROM rdb\$database;" | isql "$db" | awk '$1 == "V" {print $2}')
echo "DROP DATABASE;" | isql "$db" > /dev/null || true
echo "Firebird $version: moved a legacy database with 10 kinds of dependents to UDR, also after a failed restore (indexes activated), backed it up, restored it and moved it back; exit statuses 0, 1, 2, 3"
