#!/usr/bin/env bash
# Upgrade day: an application database that declares our functions the legacy way,
# at lengths and character sets of its own, on the old server; a gbak backup; a
# restore on the new server, which as installed allows no legacy library
# (UdfAccess = None) and has our UDR module; and the move to UDR. Afterwards every
# query gives what it gave on the old server, row by row, apart from the announced
# NULL changes of the declarations without NULL, the grants and declared lengths
# are kept, every index is active and the plans use the indexes on expressions.
#   upgrade_day.sh <old-root> <new-root> <work-dir> <tavro-declare> move-first|restore-first|restore-offline
# move-first:    move on the old server (Firebird 3 or later), back up, restore;
#                the restore itself activates every index.
# restore-first: back up on the old server (any, Firebird 2.5 included), restore on
#                the new one (gbak fails at the indexes and leaves the database
#                offline), bring it online, move; the tool activates the indexes.
#                On Firebird 6 the restore runs with -i (indexes left inactive): its
#                snapshot's engine crashes evaluating an index over a legacy function.
# restore-offline: as restore-first, but moved while the failed restore keeps the
#                database in single-user maintenance (no application gets in before
#                the move), and brought online after it (Firebird 3 to 5).
# Each root is one engine's (tools/fbroot.sh); isql, gbak, gfix and the tool run
# with that root's client library.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
old_root=$1 new_root=$2 work=$3 tool=$4 path=$5
case "$path" in move-first | restore-first | restore-offline) ;;
  *) echo "upgrade_day: path move-first, restore-first or restore-offline, not '$path'" >&2; exit 2 ;;
esac
mkdir -p "$work"
work=$(cd "$work" && pwd)
fail() { echo "FAILED: $*"; exit 1; }

# The new server as a DBA finds it: its own configuration allows no UDF library,
# and our UDR module is on its UDR path (the new root's). A copy without the lock
# files, which other tests' engines in that root create and remove meanwhile.
server=$work/new-server
rm -rf "$server"
mkdir -p "$server/lock"
for e in "$new_root"/*; do
  [ "$e" = "$new_root/lock" ] || cp -a "$e" "$server/"
done
sed -i -E 's|^[[:space:]]*UdfAccess.*|UdfAccess = None|' "$server/firebird.conf"
grep -q '^UdfAccess = None$' "$server/firebird.conf" || fail "no UdfAccess line in the new root's firebird.conf"

# on <root> <command...>: runs with that root's engine, client library and logins.
on() {
  local root=$1
  shift
  (
    . "$here/../../tools/rootenv.sh" "$root"
    "$@"
  )
}
sql() { "$FIREBIRD/bin/isql-fb" -q -ch UTF8 "$@" 2>&1; }
# rows <database>: the values of the column R of the query on standard input, one a line.
rows() { sql "$1" | awk '$1 == "R" {$1 = ""; print substr($0, 2)}'; }
major_of() { local v; v=$(cat "$1/engine-version"); echo "${v%%.*}"; }
old_major=$(major_of "$old_root") new_major=$(major_of "$server")
[ "$new_major" -ge "$old_major" ] || fail "the new engine ($new_major) is older than the old one ($old_major)"
if [ "$path" = move-first ] && [ "$old_major" -lt 3 ]; then
  fail "Firebird $old_major cannot run UDR: it takes the restore-first path"
fi
if [ "$path" = restore-offline ] && [ "$new_major" -ge 6 ]; then
  fail "on Firebird $new_major the restore runs with -i and leaves nothing offline: restore-first"
fi

db=$work/app.fdb backup=$work/app.fbk new_db=$work/app-new.fdb
rm -f "$db" "$backup" "$new_db"

on "$old_root" sql > "$work/create.log" <<SQL || fail "create the database: $(cat "$work/create.log")"
CREATE DATABASE '$db' USER 'SYSDBA' DEFAULT CHARACTER SET ISO8859_1;
SQL
on "$old_root" check_engine "$db"
# Grants on functions exist from Firebird 3 on.
function_grant=
[ "$old_major" -lt 3 ] || function_grant="GRANT EXECUTE ON FUNCTION tavro_upper TO USER app_user;"
on "$old_root" sql -b "$db" > "$work/setup.log" <<SQL || fail "set up the legacy database: $(cat "$work/setup.log")"
-- The database's own lengths and sets: WIN1252, NONE and none (the database's
-- default); dayofmonth and padleft as old scripts declared them, without NULL;
-- dayofmonth under the library's file name.
DECLARE EXTERNAL FUNCTION tavro_upper CSTRING(30) CHARACTER SET WIN1252 NULL
  RETURNS CSTRING(30) CHARACTER SET WIN1252 FREE_IT ENTRY_POINT 'upper' MODULE_NAME 'tavro_udf';
DECLARE EXTERNAL FUNCTION dayofmonth TIMESTAMP
  RETURNS INTEGER FREE_IT ENTRY_POINT 'dayofmonth' MODULE_NAME 'tavro_udf.so';
DECLARE EXTERNAL FUNCTION addday TIMESTAMP NULL, INTEGER NULL
  RETURNS TIMESTAMP FREE_IT ENTRY_POINT 'addday' MODULE_NAME 'tavro_udf';
DECLARE EXTERNAL FUNCTION padleft CSTRING(20) CHARACTER SET NONE, CSTRING(4) CHARACTER SET NONE, INTEGER
  RETURNS CSTRING(40) CHARACTER SET NONE FREE_IT ENTRY_POINT 'padleft' MODULE_NAME 'tavro_udf';
DECLARE EXTERNAL FUNCTION substr CSTRING(20) NULL, CSTRING(4) NULL
  RETURNS INTEGER FREE_IT ENTRY_POINT 'substr' MODULE_NAME 'tavro_udf';
COMMIT;

CREATE TABLE items (
  id INTEGER NOT NULL PRIMARY KEY,
  name VARCHAR(30) CHARACTER SET WIN1252,
  code VARCHAR(20) CHARACTER SET NONE,
  made TIMESTAMP,
  made_day COMPUTED BY (dayofmonth(made)),
  label COMPUTED BY (padleft(code, '0', 8)),
  CONSTRAINT items_code_ck CHECK (substr(code, '!') < 0));
CREATE INDEX items_day ON items COMPUTED BY (dayofmonth(made));
CREATE INDEX items_upname ON items COMPUTED BY (tavro_upper(name));
CREATE TABLE item_log (id INTEGER, due TIMESTAMP);
CREATE VIEW item_list (id, up, due, label) AS
  SELECT id, tavro_upper(name), addday(made, 30), label FROM items;
SET TERM ^;
CREATE TRIGGER items_ai FOR items AFTER INSERT AS
BEGIN
  INSERT INTO item_log (id, due) VALUES (new.id, addday(new.made, 7));
END^
CREATE PROCEDURE item_codes (width INTEGER)
  RETURNS (id INTEGER, padded VARCHAR(40) CHARACTER SET NONE, day_no INTEGER) AS
BEGIN
  FOR SELECT id, padleft(code, '*', :width), dayofmonth(made) FROM items ORDER BY id
    INTO :id, :padded, :day_no DO SUSPEND;
END^
SET TERM ;^
COMMIT;
GRANT SELECT ON item_list TO USER app_user;
GRANT EXECUTE ON PROCEDURE item_codes TO USER app_user;
$function_grant
COMMIT;
-- Row 0 holds NULLs: what the declarations without NULL give for it changes.
INSERT INTO items (id, name, code, made) VALUES (0, NULL, NULL, NULL);
SET TERM ^;
EXECUTE BLOCK AS
DECLARE i INTEGER = 1;
BEGIN
  WHILE (i <= 1500) DO
  BEGIN
    INSERT INTO items (id, name, code, made)
      VALUES (:i, 'größe ' || :i, 'c' || :i, DATEADD(:i * 37 MINUTE TO TIMESTAMP '2019-12-30 08:15:00'));
    i = i + 1;
  END
END^
SET TERM ;^
COMMIT;
SQL

# Everything the dependents give, one "what id value..." line each.
probe() {
  sql "$1" <<'SQL' | awk '$1 == "R" {sub(/^R +/, ""); sub(/ +$/, ""); print}'
SET LIST ON;
SELECT 'items ' || id || ' ' || COALESCE(CAST(made_day AS VARCHAR(11)), '<null>') || ' '
       || COALESCE(label, '<null>') AS r FROM items ORDER BY id;
SELECT 'view ' || id || ' ' || COALESCE(up, '<null>') || ' ' || COALESCE(CAST(due AS VARCHAR(30)), '<null>') || ' '
       || COALESCE(label, '<null>') AS r FROM item_list ORDER BY id;
SELECT 'proc ' || id || ' ' || COALESCE(padded, '<null>') || ' ' || COALESCE(CAST(day_no AS VARCHAR(11)), '<null>') AS r
  FROM item_codes(6);
SELECT 'log ' || id || ' ' || COALESCE(CAST(due AS VARCHAR(30)), '<null>') AS r FROM item_log ORDER BY id;
SELECT 'where ' || COUNT(*) AS r FROM items WHERE dayofmonth(made) = 5;
SELECT 'where ' || COUNT(*) AS r FROM items WHERE tavro_upper(name) = 'GRÖßE 77';
SET TERM ^;
EXECUTE BLOCK RETURNS (r VARCHAR(100)) AS
BEGIN
  INSERT INTO items (id, name, code, made) VALUES (-1, 'neu', 'n1', TIMESTAMP '2021-03-04 05:06:07');
  SELECT 'trigger ' || CAST(due AS VARCHAR(30)) FROM item_log WHERE id = -1 INTO :r;
  SUSPEND;
  BEGIN
    r = 'check accepts a!b';
    INSERT INTO items (id, name, code, made) VALUES (-2, 'bad', 'a!b', NULL);
    WHEN ANY DO r = 'check refuses a!b';
  END
  SUSPEND;
END^
SET TERM ;^
ROLLBACK;
SQL
}

# The plans of the two queries over the indexes on expressions.
plans() {
  sql "$1" <<'SQL' | grep '^PLAN'
SET PLANONLY ON;
SELECT id FROM items WHERE dayofmonth(made) = 5;
SELECT id FROM items WHERE tavro_upper(name) = 'X';
SQL
}
# "name state" of each index of ours; state 0 for active (NULL counts as 0).
indexes() {
  sql "$1" <<'SQL' | awk '$1 == "R" {print $2, $3}'
SET LIST ON;
SELECT TRIM(RDB$INDEX_NAME) || ' ' || COALESCE(RDB$INDEX_INACTIVE, 0) AS r FROM RDB$INDICES
  WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$RELATION_NAME IN ('ITEMS', 'ITEM_LOG') ORDER BY 1;
SQL
}
# What app_user was granted.
grants() {
  rows "$1" <<'SQL'
SET LIST ON;
SELECT TRIM(RDB$RELATION_NAME) || ' ' || RDB$PRIVILEGE || ' ' || RDB$OBJECT_TYPE AS r FROM RDB$USER_PRIVILEGES
  WHERE RDB$USER = 'APP_USER' ORDER BY 1;
SQL
}
# "function position:characters:set ..." of the text arguments and results. The
# legacy declaration keeps them in RDB$FUNCTION_ARGUMENTS; the UDR one in the
# domain its argument row names (whose own columns a restore leaves 0).
legacy_texts() {
  rows "$1" <<'SQL'
SET LIST ON;
SELECT TRIM(a.RDB$FUNCTION_NAME) || ' ' || a.RDB$ARGUMENT_POSITION || ':'
       || (a.RDB$FIELD_LENGTH / cs.RDB$BYTES_PER_CHARACTER) || ':' || TRIM(cs.RDB$CHARACTER_SET_NAME) AS r
  FROM RDB$FUNCTION_ARGUMENTS a JOIN RDB$CHARACTER_SETS cs ON cs.RDB$CHARACTER_SET_ID = a.RDB$CHARACTER_SET_ID
  JOIN RDB$FUNCTIONS f ON f.RDB$FUNCTION_NAME = a.RDB$FUNCTION_NAME
  WHERE a.RDB$FIELD_TYPE IN (14, 37, 40) AND COALESCE(f.RDB$SYSTEM_FLAG, 0) = 0 ORDER BY a.RDB$FUNCTION_NAME, a.RDB$ARGUMENT_POSITION;
SQL
}
udr_texts() {
  rows "$1" <<'SQL'
SET LIST ON;
SELECT TRIM(a.RDB$FUNCTION_NAME) || ' ' || a.RDB$ARGUMENT_POSITION || ':'
       || (f.RDB$FIELD_LENGTH / cs.RDB$BYTES_PER_CHARACTER) || ':' || TRIM(cs.RDB$CHARACTER_SET_NAME) AS r
  FROM RDB$FUNCTION_ARGUMENTS a JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = a.RDB$FIELD_SOURCE
  JOIN RDB$CHARACTER_SETS cs ON cs.RDB$CHARACTER_SET_ID = f.RDB$CHARACTER_SET_ID
  WHERE f.RDB$FIELD_TYPE IN (14, 37, 40) AND a.RDB$PACKAGE_NAME IS NULL
  ORDER BY a.RDB$FUNCTION_NAME, a.RDB$ARGUMENT_POSITION;
SQL
}
# Every inactive index activated, the foreign keys' last (the README's block).
activate_all() {
  sql -b "$1" <<'SQL'
SET TERM ^;
EXECUTE BLOCK AS
DECLARE n VARCHAR(63);
BEGIN
  FOR SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES
      WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND COALESCE(RDB$INDEX_INACTIVE, 0) <> 0
      ORDER BY RDB$FOREIGN_KEY NULLS FIRST INTO :n DO
    EXECUTE STATEMENT 'ALTER INDEX "' || n || '" ACTIVE';
END^
SET TERM ;^
COMMIT;
SQL
}
# 0 online, 2 single-user maintenance.
shutdown_mode() {
  sql "$1" <<< "SET LIST ON; SELECT MON\$SHUTDOWN_MODE AS r FROM MON\$DATABASE;" | awk '$1 == "R" {print $2}'
}
# The version of the engine that runs the database.
version_in() {
  sql "$1" <<< "SET LIST ON; SELECT rdb\$get_context('SYSTEM', 'ENGINE_VERSION') AS r FROM rdb\$database;" | awk '$1 == "R" {print $2}'
}
# "name engine" of each function not the system's.
udr_forms() {
  sql "$1" <<'SQL' | awk '$1 == "R" {print $2, $3}'
SET LIST ON;
SELECT TRIM(RDB$FUNCTION_NAME) || ' ' || COALESCE(TRIM(RDB$ENGINE_NAME), 'legacy') AS r
  FROM RDB$FUNCTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1;
SQL
}

before=$(on "$old_root" probe "$db")
echo "$before" > "$work/before.txt"
# The legacy database answers as its declarations say.
for want in '^items 0 17 00000000$' '^items 1 30 000000c1$' '^view 0 <null> <null> 00000000$' \
            '^view 77 GRÖßE 77 2020-01-31 07:44:00.0000 00000c77$' '^proc 0 \*\*\*\*\*\* 17$' '^proc 1500 \*c1500 6$' \
            '^log 1 2020-01-06 08:52:00.0000$' '^where 78$' '^where 1$' '^trigger 2021-03-11 05:06:07.0000$' \
            '^check refuses a!b$'; do
  grep -Eq "$want" <<< "$before" || fail "the legacy database does not give $want: $(head -3 <<< "$before") ..."
done
[ "$(grep -c '^items ' <<< "$before")" = 1501 ] || fail "rows: $(grep -c '^items ' <<< "$before")"
plans_before=$(on "$old_root" plans "$db")
grep -q 'ITEMS_DAY' <<< "$(sed -n 1p <<< "$plans_before")" || fail "old plan: $plans_before"
grep -q 'ITEMS_UPNAME' <<< "$(sed -n 2p <<< "$plans_before")" || fail "old plan: $plans_before"
indexes_before=$(on "$old_root" indexes "$db")
grants_before=$(on "$old_root" grants "$db")
grep -q '^ITEM_LIST S 0$' <<< "$grants_before" || fail "grants: $grants_before"
texts_before=$(on "$old_root" legacy_texts "$db")
grep -q '^TAVRO_UPPER 0:30:WIN1252$' <<< "$texts_before" || fail "lengths: $texts_before"
echo "$texts_before" > "$work/texts-before.txt"

# What the move must change: row 0 of the dependents over the two declarations
# without NULL reads NULL for the zero day and the empty text.
expected=$(sed -E -e 's/^items 0 17 00000000$/items 0 <null> <null>/' -e 's/^view 0 <null> <null> 00000000$/view 0 <null> <null> <null>/' \
                  -e 's/^proc 0 \*{6} 17$/proc 0 <null> <null>/' <<< "$before")

timed() {  # timed <label> <command...>: the command's wall time into times.txt
  local t0 t1 rc=0
  t0=$(date +%s.%N)
  "${@:2}" || rc=$?
  t1=$(date +%s.%N)
  awk -v l="$1" -v a="$t0" -v b="$t1" 'BEGIN {printf "%s %.2f s\n", l, b - a}' >> "$work/times.txt"
  return $rc
}
rm -f "$work/times.txt"
move() {  # move <log> <database>: the tool with the current root's client library
  "$tool" --move-to udr "$2" --apply > "$1" 2>&1
}
gbak_b() { "$FIREBIRD/bin/gbak" -b -user SYSDBA "$@"; }
gbak_c() { "$FIREBIRD/bin/gbak" -c -user SYSDBA "$@"; }
gfix_online() { "$FIREBIRD/bin/gfix" -online -user SYSDBA "$@"; }

if [ "$path" = move-first ]; then
  timed "move on the old server" on "$old_root" move "$work/move.log" "$db" || fail "move on the old server: $(cat "$work/move.log")"
  timed "backup" on "$old_root" gbak_b "$db" "$backup" > "$work/backup.log" 2>&1 || fail "backup: $(cat "$work/backup.log")"
  timed "restore" on "$server" gbak_c "$backup" "$new_db" > "$work/restore.log" 2>&1 || fail "restore of a moved database: $(cat "$work/restore.log")"
else
  timed "backup" on "$old_root" gbak_b "$db" "$backup" > "$work/backup.log" 2>&1 || fail "backup: $(cat "$work/backup.log")"
  restore_opts=()
  [ "$new_major" -lt 6 ] || restore_opts=(-i)
  rc=0
  timed "restore" on "$server" gbak_c "${restore_opts[@]}" "$backup" "$new_db" > "$work/restore.log" 2>&1 || rc=$?
  if [ "$new_major" -lt 6 ]; then
    # The indexes over our functions cannot be built without them: gbak says so
    # and leaves the database offline.
    [ "$rc" != 0 ] || fail "the restore of a legacy database succeeded where it cannot: $(cat "$work/restore.log")"
    grep -q 'Database is not online due to failure to activate one or more indices' "$work/restore.log" \
      || fail "restore: $(cat "$work/restore.log")"
    for i in ITEMS_DAY ITEMS_UPNAME; do
      [ "$(on "$server" indexes "$new_db" | awk -v i=$i '$1 == i {print $2}')" != 0 ] || fail "$i active after a failed restore"
    done
    [ "$(on "$server" shutdown_mode "$new_db")" = 2 ] || fail "not in single-user maintenance after the restore"
    if [ "$path" = restore-first ]; then
      timed "gfix -online" on "$server" gfix_online "$new_db" > "$work/online.log" 2>&1 \
        || fail "gfix -online: $(cat "$work/online.log")"
    fi
  else
    [ "$rc" = 0 ] || fail "restore -i: $(cat "$work/restore.log")"
  fi
  timed "move on the new server" on "$server" move "$work/move.log" "$new_db" || fail "move on the new server: $(cat "$work/move.log")"
  if [ "$new_major" -ge 6 ]; then
    # The tool activates the indexes over what it moved; the others -i left
    # inactive (the primary key's here) the DBA activates, as the README says.
    for i in ITEMS_DAY ITEMS_UPNAME; do
      [ "$(on "$server" indexes "$new_db" | awk -v i=$i '$1 == i {print $2}')" = 0 ] || fail "the move left $i inactive: $(cat "$work/move.log")"
    done
    timed "activate the other indexes" on "$server" activate_all "$new_db" > "$work/activate.log" || fail "activate: $(cat "$work/activate.log")"
  fi
  if [ "$path" = restore-offline ]; then
    [ "$(on "$server" shutdown_mode "$new_db")" = 2 ] || fail "the move brought the database online"
    timed "gfix -online" on "$server" gfix_online "$new_db" > "$work/online.log" 2>&1 \
      || fail "gfix -online: $(cat "$work/online.log")"
  fi
  [ "$(on "$server" shutdown_mode "$new_db")" = 0 ] || fail "the database is not online"
fi

on "$server" check_engine "$new_db"
for f in TAVRO_UPPER DAYOFMONTH ADDDAY PADLEFT SUBSTR; do
  [ "$(on "$server" udr_forms "$new_db" | awk -v f=$f '$1 == f {print $2}')" = UDR ] \
    || fail "$f is not UDR: $(on "$server" udr_forms "$new_db")"
done
# The move announced which declarations lacked NULL, with the dependents whose
# results change (those of row 0 below).
for fd in DAYOFMONTH:ITEMS.MADE_DAY DAYOFMONTH:ITEM_CODES PADLEFT:ITEMS.LABEL PADLEFT:ITEM_CODES; do
  f=${fd%%:*} d=${fd#*:}
  grep -Eq "(^|[^A-Z_])$f([^A-Z_]|\$).*NULL.*(^|[^A-Z_])$d([^A-Z_]|\$)" "$work/move.log" \
    || fail "the NULL change of $f for $d not announced: $(cat "$work/move.log")"
done
if [ "$path" != move-first ]; then
  # The tool named each index it activated.
  for i in ITEMS_DAY ITEMS_UPNAME; do
    grep -Eiq "activ.*(^|[^A-Z_])$i([^A-Z_]|\$)" "$work/move.log" || fail "the move does not name $i as activated: $(cat "$work/move.log")"
  done
else
  # Moved before the backup, the restored database needs nothing from the tool.
  on "$server" move "$work/again.log" "$new_db" || fail "the tool on the restored database: $(cat "$work/again.log")"
  grep -qi 'nothing to move' "$work/again.log" || fail "the restored database had something to move: $(cat "$work/again.log")"
fi
indexes_after=$(on "$server" indexes "$new_db")
[ "$indexes_after" = "$indexes_before" ] || fail "indexes after the upgrade: $indexes_after (before: $indexes_before)"
awk '$2 != 0 {exit 1}' <<< "$indexes_after" || fail "inactive indexes: $indexes_after"
plans_after=$(on "$server" plans "$new_db")
grep -q 'ITEMS_DAY' <<< "$(sed -n 1p <<< "$plans_after")" || fail "plan after the upgrade: $plans_after"
grep -q 'ITEMS_UPNAME' <<< "$(sed -n 2p <<< "$plans_after")" || fail "plan after the upgrade: $plans_after"
after=$(on "$server" probe "$new_db")
echo "$after" > "$work/after.txt"
[ "$after" = "$expected" ] || { diff <(echo "$expected") <(echo "$after") | head -20 || true; fail "the upgraded database answers differently"; }
[ "$(on "$server" grants "$new_db")" = "$grants_before" ] || fail "grants: $(on "$server" grants "$new_db") (before: $grants_before)"
[ "$(on "$server" udr_texts "$new_db")" = "$texts_before" ] \
  || fail "lengths or sets: $(on "$server" udr_texts "$new_db") (before: $texts_before)"
# The second user reads the view and calls the function granted (from 2.5, whose
# functions had no rights, the restore grants EXECUTE to PUBLIC).
as_app() {
  sql -user APP_USER "$new_db" <<< "SET LIST ON; SELECT up || '/' || tavro_upper('abc') AS r FROM item_list WHERE id = 77;"
}
grep -q '^R  *GRÖßE 77/ABC$' <<< "$(on "$server" as_app)" || fail "app_user reads the view: $(on "$server" as_app)"

echo "Firebird $(on "$old_root" version_in "$db") to $(on "$server" version_in "$new_db"), $path, 1,501 rows:" \
  "$(sed -z 's/\n\(.\)/; \1/g' "$work/times.txt")"
rm -f "$db" "$backup" "$new_db"
rm -rf "$server"
