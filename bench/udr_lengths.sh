#!/usr/bin/env bash
# Cost of a call against the declared length of its texts, legacy against UDR:
# 1,000,000-row queries (a 1000-row table joined with itself) calling ltrim at
# each length tavro-declare declares it, and addday and dayofmonth (no texts)
# once, net of the row source. Each query runs three times in one embedded
# engine; the best time counts. All figures come from one run of this script.
#   bench/udr_lengths.sh <build-dir> [<firebird-root> [<firebird-bin-dir>]]
# Without a root, tools/fbroot.sh makes a Firebird 3 one over the build's
# libraries. isql-fb comes from <firebird-bin-dir>, or $ISQL, or the PATH.
# LENGTHS (default "255 1024 4096 8191 16383 32765") chooses the lengths.
set -euo pipefail
build=$(cd "${1:?usage: udr_lengths.sh <build-dir> [<firebird-root> [<firebird-bin-dir>]]}" && pwd)
root=${2:-} bin=${3:-}
ISQL=${ISQL:-${bin:+$bin/}isql-fb}
tool=$build/bin/tavro-declare
[ -x "$tool" ] || { echo "no $tool: build the Firebird 2 client flavour first" >&2; exit 1; }
work=$build/bench-work/lengths
mkdir -p "$work"
if [ -z "$root" ]; then
  root=$work/fbroot
  bash "$(dirname "$0")/../tools/fbroot.sh" "$root" "$build/lib" "$build/lib"
fi
export FIREBIRD=$root
export FIREBIRD_LOCK=${FIREBIRD_LOCK:-$root/lock}
lengths=${LENGTHS:-255 1024 4096 8191 16383 32765}
isql() { "$ISQL" -q -b "$@"; }

setup_db() {  # setup_db <db> <tavro-declare options...>
  local db=$1; shift
  rm -f "$db"
  echo "CREATE DATABASE '$db' USER 'SYSDBA';" | isql > /dev/null
  "$tool" "$@" --only tavro_ltrim,addday,dayofmonth > "$db.sql"
  isql -i "$db.sql" "$db" > /dev/null
  isql "$db" > /dev/null <<'SQL'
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
    t=$( { TIMEFORMAT=%R; time "$ISQL" -q -b "$db" <<< "SELECT COUNT($expr) FROM t a CROSS JOIN t b;" > /dev/null; } 2>&1 | tail -1)
    if [ -z "$b" ] || awk "BEGIN{exit !($t < $b)}"; then b=$t; fi
  done
  echo "$b"
}
net() { awk -v t="$1" -v b="$base" 'BEGIN { n = t - b; if (n < 0.001) n = 0.001; printf "%.2f", n }'; }
ratio() { awk -v u="$1" -v l="$2" 'BEGIN { printf "%.2f", u / l }'; }

for n in $lengths; do
  setup_db "$work/legacy-$n.fdb" --form legacy --text-length "$n"
  setup_db "$work/udr-$n.fdb" --form udr --text-length "$n"
done
first=${lengths%% *}
base=$(best "$work/udr-$first.fdb" "a.n + b.n")
version=$(echo "SELECT rdb\$get_context('SYSTEM', 'ENGINE_VERSION') FROM rdb\$database;" | isql "$work/udr-$first.fdb" | awk 'NF {v = $1} END {print v}')
echo "Firebird $version; row source alone: $base s (1,000,000 rows); net seconds, best of three"
printf '%-22s %8s %8s %14s\n' call legacy udr udr/legacy
for n in $lengths; do
  l=$(net "$(best "$work/legacy-$n.fdb" "tavro_ltrim(a.s)")")
  u=$(net "$(best "$work/udr-$n.fdb" "tavro_ltrim(a.s)")")
  printf '%-22s %8s %8s %14s\n' "ltrim, text $n" "$l" "$u" "$(ratio "$u" "$l")"
done
mid=1024
case " $lengths " in *" $mid "*) ;; *) mid=$first ;; esac
for c in "addday(a.ts, b.n)" "dayofmonth(a.ts)"; do
  l=$(net "$(best "$work/legacy-$mid.fdb" "$c")")
  u=$(net "$(best "$work/udr-$mid.fdb" "$c")")
  printf '%-22s %8s %8s %14s\n' "${c%%(*}" "$l" "$u" "$(ratio "$u" "$l")"
done
