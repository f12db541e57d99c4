#!/usr/bin/env bash
# Firebird 5 and later build an index with several worker threads (ParallelWorkers),
# each worker an attachment of its own evaluating the index's expression: indexes
# over our functions built that way must equal those built by one thread. Builds
# the same indexes once serially and once in parallel, in a root of its own (the
# setting is the server's, in firebird.conf), and compares plans, keys in index
# order, counts through the indexes and the engine's statistics.
#   parallel_index.sh <firebird-root> <work-dir> <declaration.sql>...
set -euo pipefail
src=$1 work=$2
shift 2
fail() { echo "FAILED: $*"; exit 1; }
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
root=$work/root
bash "$(dirname "$0")/../../tools/fbroot.sh" --copy "$src" "$root"
# MaxParallelWorkers caps every attachment; ParallelWorkers is each one's default.
echo "MaxParallelWorkers = 4" >> "$root/firebird.conf"
. "$(dirname "$0")/../../tools/rootenv.sh" "$root"
db=$work/parallel.fdb
# The engine shares a table out among its workers by pointer page, so the table
# spans several: small pages and wide rows (some 10 pointer pages of 4 KB pages),
# with few rows for the functions to work through.
echo "CREATE DATABASE '$db' USER 'SYSDBA' PAGE_SIZE 4096;" | isql > /dev/null || fail "create database"
check_engine "$db"
for s in "$@"; do
  isql -i "$s" "$db" || fail "declarations $s"
done
isql "$db" <<'SQL' || fail "the table"
CREATE TABLE t (i INTEGER NOT NULL, x VARCHAR(40), d TIMESTAMP, v DOUBLE PRECISION, pad VARCHAR(700));
COMMIT;
SET TERM ^;
EXECUTE BLOCK AS DECLARE n INTEGER = 0;
BEGIN
  WHILE (n < 20000) DO BEGIN
    INSERT INTO t VALUES (:n, IIF(MOD(:n, 97) = 0, NULL, ASCII_CHAR(65 + MOD(:n, 26)) || 'ame ' || :n),
                          DATEADD(:n * 7 MINUTE TO TIMESTAMP '2000-01-01 00:00:00'), :n / 7e0,
                          LPAD('', 700, UUID_TO_CHAR(GEN_UUID())));
    n = n + 1;
  END
END^
SET TERM ;^
COMMIT;
SQL

# index name and expression: a text, a timestamp, a double, a phonetic code with
# many equal keys, and a text of a Latin-1 function cast to the column's length.
# (@ stands for a table alias.)
indexes=(
  "ix_md5|encryptmd5(@x)"
  "ix_day|addday(@d, MOD(@i, 1000))"
  "ix_round|zahlrunden(@v, 1)"
  "ix_snd|soundex(@x)"
  "ix_case|CAST(propercase(@x) AS VARCHAR(40))"
)
# What each build is judged by: its plans, the keys through the index in its
# order, counts through the index beside the same counts without it, and the
# engine's statistics of the index.
report() {
  local sql="SET LIST ON; SET PLAN ON;"
  local i=0 entry name expr
  sql+=" SELECT rdb\$get_context('SYSTEM', 'PARALLEL_WORKERS') AS WORKERS FROM rdb\$database;"
  for entry in "${indexes[@]}"; do
    name=${entry%%|*} expr=${entry#*|}
    i=$((i + 1))
    # Each key found through the index as often as the table holds it.
    sql+=" SELECT SUM(c) AS N$i, COUNT(*) AS D$i FROM (SELECT (SELECT COUNT(*) FROM t b WHERE ${expr//@/b.} = g.k) AS c"
    sql+=" FROM (SELECT DISTINCT ${expr//@/} AS k FROM t) g WHERE g.k IS NOT NULL);"
    expr=${expr//@/}
    sql+=" SELECT COUNT($expr) AS M$i FROM t;"
    sql+=" SELECT HASH(LIST(k, ',')) AS H$i, COUNT(*) AS C$i FROM (SELECT $expr AS k FROM t ORDER BY $expr);"
    sql+=" SELECT FIRST 3 SKIP 4321 $expr AS K$i FROM t ORDER BY $expr;"
    sql+=" SELECT FIRST 2 $expr AS L$i FROM t ORDER BY $expr DESC;"
    sql+=" SELECT (SELECT COUNT(*) FROM t WHERE $expr < (SELECT FIRST 1 SKIP 10000 $expr FROM t ORDER BY $expr)) AS R$i,"
    sql+=" (SELECT COUNT(*) FROM t WHERE COALESCE($expr, $expr) < (SELECT FIRST 1 SKIP 10000 $expr FROM t ORDER BY $expr)) AS S$i FROM rdb\$database;"
    sql+=" SELECT CAST(RDB\$STATISTICS AS NUMERIC(18, 15)) AS ST$i, RDB\$INDEX_INACTIVE AS IN$i FROM RDB\$INDICES WHERE RDB\$INDEX_NAME = UPPER('$name');"
  done
  isql "$db" <<< "$sql"
}
workers() {
  echo "SET LIST ON; SELECT COUNT(*) AS W FROM MON\$ATTACHMENTS WHERE MON\$USER = '<Worker>';" | isql "$db" | awk '/^W /{print $2}'
}
build() {  # build <label>: the indexes made again, then the report
  local sql="" entry name expr
  for entry in "${indexes[@]}"; do
    name=${entry%%|*}
    expr=${entry#*|}
    sql+="CREATE INDEX $name ON t COMPUTED BY (${expr//@/}); COMMIT; "
  done
  # The workers that built them wait in the engine's pool for the next task.
  sql+="SET LIST ON; SELECT COUNT(*) AS W FROM MON\$ATTACHMENTS WHERE MON\$USER = '<Worker>';"
  isql "$db" <<< "$sql" > "$work/$1.build" || { cat "$work/$1.build"; fail "$1 build"; }
  report > "$work/$1.report" || { cat "$work/$1.report"; fail "$1 report"; }
}
drop() {
  local sql="" entry
  for entry in "${indexes[@]}"; do sql+="DROP INDEX ${entry%%|*}; "; done
  isql "$db" <<< "$sql COMMIT;" || fail "drop indexes"
}

build serial
echo "ParallelWorkers = 4" >> "$root/firebird.conf"
drop

# The Firebird 6.0.0.2123 snapshot fails every parallel build over a UDR function,
# ours and the engine's own examples (udrcpp_example's sum_args, udf_compat's
# UC_div) alike: its workers report 'CHARACTER SET "NONE" is not defined' at the
# function, whatever its types. So there the build is checked to fail just so
# and to leave no index behind, and a serial build again to give the same indexes;
# a snapshot that mends it fails here, and the comparison below then holds for it.
if [ "$engine_major" -ge 6 ]; then
  for entry in "${indexes[@]}"; do
    expr=${entry#*|}
    out=$("$FIREBIRD/bin/isql-fb" -q "$db" 2>&1 <<< "CREATE INDEX ${entry%%|*} ON t COMPUTED BY (${expr//@/}); COMMIT;" || true)
    grep -q 'CHARACTER SET "NONE" is not defined' <<< "$out" || fail "Firebird 6, parallel build of ${entry%%|*}: $out"
  done
  left=$(echo "SET LIST ON; SELECT COUNT(*) AS N FROM RDB\$INDICES WHERE RDB\$RELATION_NAME = 'T';" | isql "$db" | awk '/^N /{print $2}')
  [ "$left" = 0 ] || fail "Firebird 6: $left indexes left by the failed parallel builds"
  sed -i '/^ParallelWorkers/d' "$root/firebird.conf"
  build serial-again
  diff "$work/serial.report" "$work/serial-again.report" || fail "Firebird 6: a serial build after the failed ones differs"
  echo "DROP DATABASE;" | isql "$db" > /dev/null
  rm -rf "$work"
  echo "parallel_index: Firebird $engine_version refuses the parallel builds (its fault); serial builds equal"
  exit 0
fi
build parallel

for run in serial parallel; do
  r=$work/$run.report
  # Every expression index is used: one plan per query that reads through it.
  for entry in "${indexes[@]}"; do
    name=${entry%%|*}
    name=${name^^}
    [ "$(grep -c "INDEX ($name)\|ORDER $name" "$r")" -ge 5 ] || { cat "$r"; fail "$run: plans without $name"; }
  done
  for n in 1 2 3 4 5; do
    nv=$(awk "/^N$n /{print \$2}" "$r") mv=$(awk "/^M$n /{print \$2}" "$r")
    [ -n "$nv" ] && [ "$nv" = "$mv" ] || { cat "$r"; fail "$run: index $n finds $nv rows by their keys, the table holds $mv"; }
    rv=$(awk "/^R$n /{print \$2}" "$r") sv=$(awk "/^S$n /{print \$2}" "$r")
    [ -n "$rv" ] && [ "$rv" = "$sv" ] || { cat "$r"; fail "$run: index $n counts $rv where the table holds $sv"; }
  done
  grep -q "^IN[0-9]  *[1-9]" "$r" && { cat "$r"; fail "$run: an index inactive"; }
done
grep -q "^WORKERS  *1$" "$work/serial.report" || fail "serial build: $(grep WORKERS "$work/serial.report")"
grep -q "^WORKERS  *4$" "$work/parallel.report" || fail "parallel build: $(grep WORKERS "$work/parallel.report")"
grep -q "^W  *0$" "$work/serial.build" || fail "serial build used workers: $(cat "$work/serial.build")"
grep -q "^W  *[1-9]" "$work/parallel.build" || fail "parallel build used no worker: $(cat "$work/parallel.build")"
diff <(grep -v "^WORKERS" "$work/serial.report") <(grep -v "^WORKERS" "$work/parallel.report") \
  || fail "indexes built in parallel differ from those built serially"
used=$(awk '/^W /{print $2}' "$work/parallel.build")
echo "DROP DATABASE;" | isql "$db" > /dev/null
rm -rf "$work"
echo "parallel_index: ${#indexes[@]} indexes built by 4 workers ($used worker attachments seen) equal those built by one"
