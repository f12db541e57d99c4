#!/usr/bin/env bash
# Cost of a call, legacy UDF against UDR: 1,000,000-row queries (a 1000-row table
# joined with itself) calling one function per row, net of the row source alone.
# Each query runs three times in one embedded engine; the best time counts.
#   bench/udr_vs_legacy.sh <build-dir> [call...]
# A call is a function name with a known argument shape (addday, dayofmonth,
# tavro_ltrim, gformatd) or a whole expression over a.n INTEGER, a.ts TIMESTAMP and
# a.s VARCHAR(20), e.g. 'dayofweek(a.ts)'. By default: addday, dayofmonth and
# tavro_ltrim, each only if the build declares it.
set -euo pipefail
build=$(cd "${1:?usage: udr_vs_legacy.sh <build-dir> [call...]}" && pwd)
shift
sql=$build/sql
for f in tavro_udf.sql tavro_udr.sql; do
  [ -f "$sql/$f" ] || { echo "no $sql/$f: build the Firebird 2 client flavour first" >&2; exit 1; }
done
declared() { grep -q -i -E "^CREATE OR ALTER FUNCTION $1( |$)" "$sql/tavro_udr.sql"; }
shape() {
  case $1 in
    addday) echo "addday(a.ts, b.n)" ;;
    dayofmonth) echo "dayofmonth(a.ts)" ;;
    tavro_ltrim) echo "tavro_ltrim(a.s)" ;;
    gformatd) echo "gformatd('dd.mm.yyyy', a.ts)" ;;
    *\(*) echo "$1" ;;
    *) echo "$1(a.n)" ;;
  esac
}
calls=()
if [ $# -eq 0 ]; then
  for f in addday dayofmonth tavro_ltrim; do
    if declared "$f"; then calls+=("$(shape "$f")"); else echo "# $f: not in this build, left out"; fi
  done
else
  for f in "$@"; do calls+=("$(shape "$f")"); done
fi

work=$build/bench-work
root=$work/fbroot
mkdir -p "$work"
bash "$(dirname "$0")/../tools/fbroot.sh" "$root" "$build/lib" "$build/lib"
export FIREBIRD=$root
# The root's own isql-fb: on Debian 13 /usr/bin/isql-fb ignores a private root.
isql() { "$FIREBIRD/bin/isql-fb" -q -b "$@"; }

setup_db() {  # setup_db <db> <declaration script>
  rm -f "$1"
  echo "CREATE DATABASE '$1' USER 'SYSDBA';" | isql > /dev/null
  isql -i "$2" "$1" > /dev/null
  isql "$1" > /dev/null <<'SQL'
CREATE TABLE t (n INTEGER, ts TIMESTAMP, s VARCHAR(20));
COMMIT;
SET TERM ^;
EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN
  WHILE (i < 1000) DO BEGIN
    INSERT INTO t VALUES (:i, DATEADD(:i DAY TO TIMESTAMP '2009-09-25 14:30:00'), '   word ' || :i);
    i = i + 1;
  END
END^
SET TERM ;^
COMMIT;
SQL
}

best() {  # best <db> <expression>: seconds of the fastest of three runs
  local db=$1 expr=$2 t b=""
  for _ in 1 2 3; do
    t=$( { /usr/bin/time -f %e "$FIREBIRD/bin/isql-fb" -q -b "$db" <<< "SELECT COUNT($expr) FROM t a CROSS JOIN t b;" > /dev/null; } 2>&1 | tail -1)
    if [ -z "$b" ] || awk "BEGIN{exit !($t < $b)}"; then b=$t; fi
  done
  echo "$b"
}

legacy_db=$work/legacy.fdb udr_db=$work/udr.fdb
setup_db "$legacy_db" "$sql/tavro_udf.sql"
setup_db "$udr_db" "$sql/tavro_udr.sql"
base_legacy=$(best "$legacy_db" "a.n + b.n")
base_udr=$(best "$udr_db" "a.n + b.n")
base=$(awk "BEGIN{print ($base_legacy < $base_udr) ? $base_legacy : $base_udr}")
echo "row source alone: $base s (1,000,000 rows)"
printf '%-34s %10s %10s %10s %10s %8s\n' call legacy_s udr_s legacy_net udr_net ratio
for c in "${calls[@]}"; do
  l=$(best "$legacy_db" "$c")
  u=$(best "$udr_db" "$c")
  awk -v c="$c" -v l="$l" -v u="$u" -v b="$base" 'BEGIN {
    ln = l - b; un = u - b; if (ln <= 0) ln = 0.001; if (un < 0) un = 0;
    printf "%-34s %10.2f %10.2f %10.2f %10.2f %8.3f\n", c, l, u, ln, un, un / ln }'
done
echo "ratio = UDR cost / legacy cost, both net of the row source"
