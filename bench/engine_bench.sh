#!/usr/bin/env bash
# What a call costs inside the engine: 1,000,000-row queries (a 1000-row table
# joined with itself) that call one function per row, each beside the engine's
# built-in of the same job, beside Firebird's bundled fbudf / ib_udf function of
# the same job, and beside the UDR form where the build has one, all in one
# embedded engine and one run. Not a test: it prints times and ratios.
#   bench/engine_bench.sh [build-dir] [job...]
# Environment: ROUNDS (default 3; each query runs once a round, the figures are
# medians over the rounds, each ratio the median of the rounds' ratios), SIDE
# (rows of the table, default 1000: SIDE^2 rows a query) and BEFORE (the path of
# an earlier tavro_udf.so: its functions run too, as the column "before").
#
# Columns: builtin; ours as the generated script declares it (texts CSTRING(32767));
# ours_eq, the same entry point declared with the bundled peer's argument and
# result lengths; bundled (fbudf / ib_udf as their own scripts declare them); udr.
set -euo pipefail
# The whole script is one function, read before it runs: editing the file during
# a run cannot change the run.
main() {
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
shift || true
rounds=${ROUNDS:-3}
side=${SIDE:-1000}
sql=$build/sql
[ -f "$sql/tavro_udf.sql" ] || { echo "no $sql/tavro_udf.sql: build first" >&2; exit 1; }
bundled_dir=$(dirname "$(find /usr/lib -path '*/firebird/3.0/UDF/fbudf.so' -print -quit 2>/dev/null)")
[ -f "$bundled_dir/fbudf.so" ] || { echo "the bundled fbudf.so is missing (firebird3.0-server-core)" >&2; exit 1; }

work=$build/engine-bench
rm -rf "$work"
mkdir -p "$work/lock"
root=$work/fbroot
udfdirs="$build/lib;$bundled_dir"
if [ -n "${BEFORE:-}" ]; then
  mkdir -p "$work/before"
  cp "$BEFORE" "$work/before/tavro_udf_before.so"
  udfdirs="$udfdirs;$work/before"
fi
udr=no
if [ -f "$sql/tavro_udr.sql" ] && grep -q 'udr-dir' "$here/../tools/fbroot.sh"; then
  bash "$here/../tools/fbroot.sh" "$root" "$udfdirs" "$build/lib"
  udr=yes
else
  bash "$here/../tools/fbroot.sh" "$root" "$udfdirs"
fi
export FIREBIRD=$root
# A lock directory of its own, so that other embedded engines on the machine
# cannot hold this one up.
export FIREBIRD_LOCK=$work/lock
db=$work/bench.fdb
# The root's own isql-fb: on Debian 13 /usr/bin/isql-fb ignores a private root.
isql() { "$FIREBIRD/bin/isql-fb" -q -ch WIN1252 "$@"; }

echo "CREATE DATABASE '$db' USER 'SYSDBA' DEFAULT CHARACTER SET WIN1252;" | isql > /dev/null
isql -i "$sql/tavro_udf.sql" "$db" > /dev/null
if [ $udr = yes ]; then
  # The UDR forms under names of their own, so that both live in one database.
  sed -E 's/^(CREATE OR ALTER FUNCTION )([A-Za-z_0-9]+)/\1udr_\2/' "$sql/tavro_udr.sql" > "$work/udr.sql"
  isql -i "$work/udr.sql" "$db" > /dev/null
fi

if [ -n "${BEFORE:-}" ]; then
  sed -E -e 's/^(DECLARE EXTERNAL FUNCTION )([A-Za-z_0-9]+)/\1bf_\2/' \
      -e "s/MODULE_NAME 'tavro_udf'/MODULE_NAME 'tavro_udf_before'/" "$sql/tavro_udf.sql" > "$work/before.sql"
  isql -i "$work/before.sql" "$db" > /dev/null 2>&1 || true
fi

# The bundled functions as Firebird's own scripts declare them, renamed; and our
# entry points declared again with the same lengths as their bundled peers.
isql "$db" > /dev/null <<'SQL'
DECLARE EXTERNAL FUNCTION fb_addday TIMESTAMP, INT RETURNS TIMESTAMP ENTRY_POINT 'addDay' MODULE_NAME 'fbudf';
DECLARE EXTERNAL FUNCTION fb_addweek TIMESTAMP, INT RETURNS TIMESTAMP ENTRY_POINT 'addWeek' MODULE_NAME 'fbudf';
DECLARE EXTERNAL FUNCTION fb_addmonth TIMESTAMP, INT RETURNS TIMESTAMP ENTRY_POINT 'addMonth' MODULE_NAME 'fbudf';
DECLARE EXTERNAL FUNCTION fb_addyear TIMESTAMP, INT RETURNS TIMESTAMP ENTRY_POINT 'addYear' MODULE_NAME 'fbudf';
DECLARE EXTERNAL FUNCTION fb_addhour TIMESTAMP, INT RETURNS TIMESTAMP ENTRY_POINT 'addHour' MODULE_NAME 'fbudf';
DECLARE EXTERNAL FUNCTION fb_isleapyear TIMESTAMP RETURNS INT BY VALUE ENTRY_POINT 'isLeapYear' MODULE_NAME 'fbudf';
DECLARE EXTERNAL FUNCTION ib_lpad CSTRING(255), INTEGER, CSTRING(1) RETURNS CSTRING(255) FREE_IT
  ENTRY_POINT 'IB_UDF_lpad' MODULE_NAME 'ib_udf';
DECLARE EXTERNAL FUNCTION ib_ltrim CSTRING(255) RETURNS CSTRING(255) FREE_IT ENTRY_POINT 'IB_UDF_ltrim' MODULE_NAME 'ib_udf';
DECLARE EXTERNAL FUNCTION ib_rtrim CSTRING(255) RETURNS CSTRING(255) FREE_IT ENTRY_POINT 'IB_UDF_rtrim' MODULE_NAME 'ib_udf';
DECLARE EXTERNAL FUNCTION ib_lower CSTRING(255) RETURNS CSTRING(255) FREE_IT ENTRY_POINT 'IB_UDF_lower' MODULE_NAME 'ib_udf';
DECLARE EXTERNAL FUNCTION ib_strlen CSTRING(32767) RETURNS INTEGER BY VALUE ENTRY_POINT 'IB_UDF_strlen' MODULE_NAME 'ib_udf';
DECLARE EXTERNAL FUNCTION ib_sqrt DOUBLE PRECISION RETURNS DOUBLE PRECISION BY VALUE ENTRY_POINT 'IB_UDF_sqrt' MODULE_NAME 'ib_udf';
DECLARE EXTERNAL FUNCTION ib_ln DOUBLE PRECISION RETURNS DOUBLE PRECISION BY VALUE ENTRY_POINT 'IB_UDF_ln' MODULE_NAME 'ib_udf';
DECLARE EXTERNAL FUNCTION ib_log10 DOUBLE PRECISION RETURNS DOUBLE PRECISION BY VALUE ENTRY_POINT 'IB_UDF_log10' MODULE_NAME 'ib_udf';
DECLARE EXTERNAL FUNCTION ib_abs DOUBLE PRECISION RETURNS DOUBLE PRECISION BY VALUE ENTRY_POINT 'IB_UDF_abs' MODULE_NAME 'ib_udf';
DECLARE EXTERNAL FUNCTION ib_sign DOUBLE PRECISION RETURNS INTEGER BY VALUE ENTRY_POINT 'IB_UDF_sign' MODULE_NAME 'ib_udf';
DECLARE EXTERNAL FUNCTION eq_r_padleft CSTRING(255) NULL, INTEGER NULL, CSTRING(1) NULL RETURNS CSTRING(255) FREE_IT
  ENTRY_POINT 'r_padleft' MODULE_NAME 'tavro_udf';
DECLARE EXTERNAL FUNCTION eq_ltrim CSTRING(255) NULL RETURNS CSTRING(255) FREE_IT ENTRY_POINT 'ltrim' MODULE_NAME 'tavro_udf';
DECLARE EXTERNAL FUNCTION eq_rtrim CSTRING(255) NULL RETURNS CSTRING(255) FREE_IT ENTRY_POINT 'rtrim' MODULE_NAME 'tavro_udf';
DECLARE EXTERNAL FUNCTION eq_tavro_lower CSTRING(255) NULL RETURNS CSTRING(255) FREE_IT ENTRY_POINT 'lower' MODULE_NAME 'tavro_udf';
-- Without the keyword NULL, as the bundled scripts declare theirs: what the
-- keyword costs.
DECLARE EXTERNAL FUNCTION nn_addday TIMESTAMP, INTEGER RETURNS TIMESTAMP FREE_IT ENTRY_POINT 'addday' MODULE_NAME 'tavro_udf';
DECLARE EXTERNAL FUNCTION nn_ltrim CSTRING(255) RETURNS CSTRING(255) FREE_IT ENTRY_POINT 'ltrim' MODULE_NAME 'tavro_udf';
COMMIT;
CREATE TABLE t (n INTEGER, ts TIMESTAMP, ts2 TIMESTAMP, s VARCHAR(100), d DOUBLE PRECISION);
COMMIT;
SQL
isql "$db" > /dev/null <<SQL
SET TERM ^;
EXECUTE BLOCK AS DECLARE i INTEGER = 1; BEGIN
  WHILE (i <= $side) DO BEGIN
    INSERT INTO t VALUES (:i, DATEADD(:i * 7 DAY TO TIMESTAMP '1990-03-15 10:30:00'),
      DATEADD(-:i * 3 DAY TO TIMESTAMP '2020-07-01 08:00:00'),
      '   The quick brown fox ' || :i || ' jumps over the lazy dog   ', :i * 1.25);
    i = i + 1;
  END
END^
SET TERM ;^
COMMIT;
SQL
declared() {  # declared <SQL name>: the database has that function
  local n
  n=$(echo "SET LIST ON; SELECT COUNT(*) AS N FROM RDB\$FUNCTIONS WHERE RDB\$FUNCTION_NAME = UPPER('$1');" \
      | isql "$db" | awk '/^N /{print $2}')
  [ "$n" = 1 ]
}

# job | call with F for the function | our SQL name | built-in | bundled | declared again with equal lengths
jobs=(
  "addday|F(a.ts, b.n)|addday|DATEADD(b.n DAY TO a.ts)|fb_addday|"
  "addday_nonull|F(a.ts, b.n)|nn_addday|DATEADD(b.n DAY TO a.ts)|fb_addday|"
  "addweek|F(a.ts, b.n)|addweek|DATEADD(b.n WEEK TO a.ts)|fb_addweek|"
  "addmonth|F(a.ts, b.n)|addmonth|DATEADD(b.n MONTH TO a.ts)|fb_addmonth|"
  "addyear|F(a.ts, b.n)|addyear|DATEADD(b.n YEAR TO a.ts)|fb_addyear|"
  "addhour|F(a.ts, b.n)|addhour|DATEADD(b.n HOUR TO a.ts)|fb_addhour|"
  "isleapyear|F(a.ts)|isleapyear|IIF(MOD(EXTRACT(YEAR FROM a.ts), 4) = 0 AND (MOD(EXTRACT(YEAR FROM a.ts), 100) <> 0 OR MOD(EXTRACT(YEAR FROM a.ts), 400) = 0), 1, 0)|fb_isleapyear|"
  "daysbetween|F(a.ts, b.ts2)|daysbetween|ABS(DATEDIFF(DAY FROM a.ts TO b.ts2))||"
  "dayofmonth|F(a.ts)|dayofmonth|EXTRACT(DAY FROM a.ts)||"
  "kalenderwoche|F(a.ts)|kalenderwoche|EXTRACT(WEEK FROM a.ts)||"
  "lpad|F(a.s, 60, '*')|r_padleft|LPAD(a.s, 60, '*')|ib_lpad|eq_r_padleft"
  "ltrim|F(a.s)|tavro_ltrim|TRIM(LEADING FROM a.s)|ib_ltrim|eq_ltrim"
  "ltrim_nonull|F(a.s)|nn_ltrim|TRIM(LEADING FROM a.s)|ib_ltrim|"
  "rtrim|F(a.s)|tavro_rtrim|TRIM(TRAILING FROM a.s)|ib_rtrim|eq_rtrim"
  "lower|F(a.s)|tavro_lower|LOWER(a.s)|ib_lower|eq_tavro_lower"
  "upper|F(a.s)|tavro_upper|UPPER(a.s)||"
  "replace|F(a.s, 'o', '0')|tavro_replace|REPLACE(a.s, 'o', '0')||"
  "position|F('fox', a.s)|strpos|POSITION('fox' IN a.s)||"
  "strlen|F(a.s)|stringlength|CHAR_LENGTH(a.s)|ib_strlen|"
  "gen_uuid|F()|uuid4compr|GEN_UUID()||"
  "uuid_to_char|F()|uuid4|UUID_TO_CHAR(GEN_UUID())||"
  "hash|F(a.s)|encryptmd5|HASH(a.s)||"
  "abs|F(a.d)|doubleabs|ABS(a.d)|ib_abs|"
  "abs_byvalue|F(a.d)|r_z|ABS(a.d)|ib_abs|"
  "sqrt|F(a.d)|f_sqrt|SQRT(a.d)|ib_sqrt|"
  "ln|F(a.d)|f_ln|LN(a.d)|ib_ln|"
  "log10|F(a.d)|f_log10|LOG10(a.d)|ib_log10|"
  "sign|F(a.d)|f_sign|SIGN(a.d)|ib_sign|"
  "round|F(a.d, 2)|zahlrunden|ROUND(a.d, 2)||"
)

# One list of queries: key<TAB>expression; each job's columns side by side.
queries=$work/queries.tsv
: > "$queries"
printf 'rowsource__base\ta.n + b.n\n' >> "$queries"
for j in "${jobs[@]}"; do
  IFS='|' read -r job call ours builtin bundled eq <<< "$j"
  if [ $# -gt 0 ] && [[ " $* " != *" $job "* ]]; then continue; fi
  if ! declared "$ours"; then echo "# $job: $ours is not in this build, left out"; continue; fi
  printf '%s__builtin\t%s\n' "$job" "$builtin" >> "$queries"
  printf '%s__ours\t%s\n' "$job" "${call//F/$ours}" >> "$queries"
  [ -n "$eq" ] && printf '%s__ours_eq\t%s\n' "$job" "${call//F/$eq}" >> "$queries"
  [ -n "$bundled" ] && printf '%s__bundled\t%s\n' "$job" "${call//F/$bundled}" >> "$queries"
  if [ -n "${BEFORE:-}" ] && declared "bf_$ours"; then printf '%s__before\t%s\n' "$job" "${call//F/bf_$ours}" >> "$queries"; fi
  if [ $udr = yes ] && declared "udr_$ours"; then printf '%s__udr\t%s\n' "$job" "${call//F/udr_$ours}" >> "$queries"; fi
done

echo "$(wc -l < "$queries") queries of $((side * side)) rows, $rounds rounds"
# Each query in a process of its own, timed by the shell: user + system seconds
# count, which the other work on a shared machine moves far less than the wall
# clock (every legacy call spends most of its time in system calls).
times=$work/times.tsv
: > "$times"
TIMEFORMAT='%3U %3S %3R'
for r in $(seq 1 "$rounds"); do
  while IFS=$'\t' read -r key expr; do
    printf 'SET LIST ON;\nSELECT COUNT(%s) AS "%s" FROM t a CROSS JOIN t b;\n' "$expr" "$key" > "$work/q.sql"
    t=$( { time isql "$db" -i "$work/q.sql" > "$work/q.out" 2>&1; } 2>&1 )
    if ! grep -q "^$key *$((side * side))\$" "$work/q.out"; then
      echo "# $key failed: $(head -c 300 "$work/q.out")" >&2
      continue
    fi
    read -r u s e <<< "$t"
    printf '%s\t%s\t%s\t%s\n' "$r" "$key" "$(awk -v u="$u" -v s="$s" 'BEGIN{printf "%.3f", u + s}')" "$e" >> "$times"
  done < "$queries"
  echo "round $r done"
done

awk -F'\t' -v rounds="$rounds" '
  function median(list,   n, a, i, j, x) {
    n = split(list, a, " ")
    for (i = 2; i <= n; i++) { x = a[i]; for (j = i - 1; j >= 1 && a[j] > x; j--) a[j + 1] = a[j]; a[j + 1] = x }
    if (n == 0) return -1
    return (n % 2) ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  { t[$2] = t[$2] " " $3; at[$1, $2] = $3; split($2, k, "__"); if (!(k[1] in seen)) { seen[k[1]] = 1; order[++jobs] = k[1] } }
  function ratio(job, a, b,   r, list) {
    list = ""
    for (r = 1; r <= rounds; r++) if ((r, job "__" a) in at && (r, job "__" b) in at && at[r, job "__" b] > 0)
      list = list " " at[r, job "__" a] / at[r, job "__" b]
    return list == "" ? "-" : sprintf("%.2f", median(list))
  }
  function secs(key) { return (key in t) ? sprintf("%.2f", median(t[key])) : "-" }
  END {
    printf "row source alone (COUNT(a.n + b.n)), engine start included: %s s, median of %d\n\n", secs("rowsource__base"), rounds
    printf "%-14s %8s %8s %8s %8s %8s %8s | %9s %9s %9s %9s %9s %9s\n", "job", "builtin", "ours", "ours_eq", "bundled", "udr",
           "before", "ours/bund", "eq/bund", "ours/eq", "ours/bltn", "udr/ours", "ours/bef"
    for (i = 1; i <= jobs; i++) {
      j = order[i]; if (j == "rowsource") continue
      printf "%-14s %8s %8s %8s %8s %8s %8s | %9s %9s %9s %9s %9s %9s\n", j, secs(j "__builtin"), secs(j "__ours"),
             secs(j "__ours_eq"), secs(j "__bundled"), secs(j "__udr"), secs(j "__before"), ratio(j, "ours", "bundled"),
             ratio(j, "ours_eq", "bundled"), ratio(j, "ours", "ours_eq"), ratio(j, "ours", "builtin"), ratio(j, "udr", "ours"),
             ratio(j, "ours", "before")
    }
    print "\nseconds: user + system CPU of one isql-fb process per query, medians over the rounds;"
    print "ratios: medians of each round'"'"'s ratio (the queries of a job run back to back)"
    print "ours_eq: our entry point declared with the bundled function'"'"'s lengths (CSTRING(255) for CSTRING(32767))"
  }' "$times"
}
main "$@"
