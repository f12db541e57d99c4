#!/usr/bin/env bash
# tavro-declare's options: what each writes, and that bad input gives exit status
# 2, one line on standard error and nothing on standard output.
#   declare_options.sh <tavro-declare> <sql-dir> <fb2|fb15>
set -uo pipefail
tool=$1 sql=$2 flavour=$3
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
run() { "$tool" "$@" > "$out" 2> "$err"; }

# The build's scripts are the tool's output for every function at the rows' lengths.
same() {
  local want=$1; shift
  run "$@" || fail "$* exited $?"
  cmp -s "$out" <(cat $want) || fail "$* differs from $want"
}
same "$sql/tavro_udf.sql" --form legacy --family tavro_udf
same "$sql/tavro_file.sql" --form legacy --family tavro_file
same "$sql/tavro_udf.sql $sql/tavro_file.sql" --form legacy
same "$sql/tavro_udf_drop.sql $sql/tavro_file_drop.sql" --form legacy --drop
if [ "$flavour" = fb2 ]; then
  same "$sql/tavro_udr.sql"
  same "$sql/tavro_udr.sql" --form udr
  same "$sql/tavro_udr_drop.sql" --drop
fi

# Selections and lengths: arguments | a pattern every CREATE/DECLARE line or
# text must match | a pattern that must occur.
while IFS='|' read -r args every must; do
  [ -z "$args" ] && continue
  eval "set -- $args"
  run "$@" || { fail "$args exited $?: $(cat "$err")"; continue; }
  if [ -n "$every" ]; then
    bad=$(grep -E '^(CREATE OR ALTER|DECLARE EXTERNAL|DROP) ' "$out" | grep -Ev "$every" | head -1)
    [ -z "$bad" ] || fail "$args: unexpected line: $bad"
  fi
  grep -Eq -- "$must" "$out" || fail "$args: no match for $must in: $(head -c 600 "$out")"
done <<'CASES'
--form legacy --only 'add*'|^DECLARE EXTERNAL FUNCTION add|DECLARE EXTERNAL FUNCTION addday$
--form legacy --only 'ADD*' --drop|^DROP EXTERNAL FUNCTION add|^DROP EXTERNAL FUNCTION addday;$
--form legacy --only lrtrim --text-length 1024|^DECLARE EXTERNAL FUNCTION lrtrim$|RETURNS CSTRING\(1024\) CHARACTER SET WIN1252 FREE_IT
--form legacy --only lrtrim --text-length 1024|^DECLARE EXTERNAL FUNCTION lrtrim$|^  CSTRING\(1024\) CHARACTER SET WIN1252 NULL$
--form legacy --only lrtrim,repeattrim --length LRTRIM=80|^DECLARE EXTERNAL FUNCTION (lr)?(repeat)?trim$|RETURNS CSTRING\(32767\) CHARACTER SET WIN1252 FREE_IT
--form legacy --only lrtrim,repeattrim --length lrtrim=80|^DECLARE EXTERNAL FUNCTION (lr)?(repeat)?trim$|RETURNS CSTRING\(80\) CHARACTER SET WIN1252 FREE_IT
--form legacy --only lrtrim --text-length 32767|^DECLARE EXTERNAL FUNCTION lrtrim$|CSTRING\(32767\)
--form legacy --family date_arith|^DECLARE EXTERNAL FUNCTION|DECLARE EXTERNAL FUNCTION addday$
--form legacy --family tavro_file --only addday|^DECLARE EXTERNAL FUNCTION|DECLARE EXTERNAL FUNCTION addday$
--form legacy --only addday --text-length 10|^DECLARE EXTERNAL FUNCTION addday$|RETURNS TIMESTAMP FREE_IT
CASES
if [ "$flavour" = fb2 ]; then
  while IFS='|' read -r args every must; do
    [ -z "$args" ] && continue
    eval "set -- $args"
    run "$@" || { fail "$args exited $?: $(cat "$err")"; continue; }
    bad=$(grep -E '^(CREATE OR ALTER|DROP) ' "$out" | grep -Ev "$every" | head -1)
    [ -z "$bad" ] || fail "$args: unexpected line: $bad"
    grep -Eq -- "$must" "$out" || fail "$args: no match for $must in: $(head -c 600 "$out")"
  done <<'CASES'
--only lrtrim --text-length 1024|^CREATE OR ALTER FUNCTION lrtrim \($|^  RETURNS VARCHAR\(1024\) CHARACTER SET WIN1252$
--only lrtrim --text-length 1024|^CREATE OR ALTER FUNCTION lrtrim \($|^  [a-z0-9_A-Z]+ VARCHAR\(1024\) CHARACTER SET WIN1252\)$
--only lrtrim --text-length 32765|^CREATE OR ALTER FUNCTION lrtrim \($|VARCHAR\(32765\)
--only lrtrim --longest|^CREATE OR ALTER FUNCTION lrtrim \($|^  RETURNS VARCHAR\(32765\) CHARACTER SET WIN1252$
--only 'u_*' --text-length 8191|^CREATE OR ALTER FUNCTION u_|VARCHAR\(8191\) CHARACTER SET UTF8
--only 'u_up*,addday' --drop|^DROP FUNCTION (u_up[a-z_]*;)?(addday;)?$|^DROP FUNCTION addday;$
--only tavro_upper|^CREATE OR ALTER FUNCTION tavro_upper|EXTERNAL NAME 'tavro_udr!upper' ENGINE UDR
--family file_functions --only strblob|^CREATE OR ALTER FUNCTION|EXTERNAL NAME 'tavro_udr!strblob'
CASES
fi

# Bad input: status 2, one line on standard error, nothing written.
while IFS='|' read -r args must; do
  [ -z "$args" ] && continue
  eval "set -- $args"
  run "$@"
  rc=$?
  [ "$rc" = 2 ] || fail "$args: exit status $rc, not 2"
  [ "$(wc -l < "$err")" = 1 ] || fail "$args: not one line on standard error: $(cat "$err")"
  [ ! -s "$out" ] || fail "$args: wrote to standard output"
  grep -Eq -- "$must" "$err" || fail "$args: message '$(cat "$err")' does not say $must"
done <<'CASES'
--form legacy --only nosuch|no function matches 'nosuch'
--form legacy --only 'zz*'|no function matches
--form legacy --only upper|its SQL name is tavro_upper
--form legacy --family nofamily|no family 'nofamily'
--form sideways|neither legacy nor udr
--form|needs a value
--bogus|unknown option '--bogus'
--text-length 0|not a length
--text-length 12abc|not a length
--text-length -5|not a length
--text-length 99999999999|not a length
--form legacy --only lrtrim --text-length 32768|over the legacy form's longest text, 32767
--length ltrim|not NAME=N
--length =5|not NAME=N
--form legacy --only lrtrim --length repeattrim=5|--length repeattrim: not one of the functions declared
--longest --text-length 100|give either it or --text-length
--longest --length lrtrim=5|give either it or --text-length
--form legacy --longest|the legacy form is always declared at the longest
--role RDB\$ADMIN|belong to --move-to
--leave-inactive|belong to --move-to
--move-to udr x.fdb --longest|--move-to takes only
--examples nosuch|--examples: no function matches 'nosuch'
--examples upper|its SQL name is tavro_upper
--examples --drop|--examples takes no other option
--examples addday --move-to udr x.fdb|--examples takes no other option
--help --bogus|unknown option '--bogus'
--form legacy --only addday --length addday=5|no text argument or result
--form legacy --only gtin8 --text-length 9000|gtin8 has text in the database's character set, at most 8191
--apply|belong to --move-to
--user sysdba|belong to --move-to
--move-to udr|needs a value
--move-to sideways x.fdb|neither udr nor legacy
--move-to udr x.fdb --only lrtrim|--move-to takes only
--move-to udr x.fdb --module ,|no module name given
CASES
if [ "$flavour" = fb2 ]; then
  run --form udr --only 'u_*' --text-length 9000
  [ $? = 2 ] && grep -q "UTF8 text, at most 8191" "$err" || fail "UTF8 beyond 8191 accepted: $(cat "$err")"
  run --only lrtrim --text-length 32766
  [ $? = 2 ] && grep -q "over the UDR form's longest text, 32765" "$err" || fail "VARCHAR(32766) accepted: $(cat "$err")"
else
  run --form udr
  [ $? = 2 ] && grep -q "no UDR module" "$err" || fail "the 1.5 client build wrote a UDR script"
fi

# --help: made from the option table, so each option it lists is one the parser
# takes (none is "unknown"), and every option this test uses is listed.
run --help || fail "--help exited $?"
help=$(cat "$out")
[ ! -s "$err" ] || fail "--help wrote to standard error: $(cat "$err")"
run -h && cmp -s "$out" <(printf '%s\n' "$help") || fail "-h is not --help"
listed=$(grep -oE '^  --[a-z-]+' <<< "$help" | tr -d ' ')
[ "$(wc -l <<< "$listed")" -ge 16 ] || fail "--help lists too few options: $help"
for opt in $listed; do
  run "$opt"
  ! grep -q "unknown option '$opt'" "$err" || fail "--help lists $opt, which the parser does not take"
done
for opt in --form --only --family --text-length --length --longest --drop --move-to --apply --module \
           --leave-inactive --user --password --role --examples --help; do
  grep -qx -- "$opt" <<< "$listed" || fail "--help does not list $opt"
done
grep -q '^3 the move is committed but a step after it failed' <<< "$help" || fail "--help does not give exit status 3"

if [ "$flavour" = fb2 ]; then
  # --longest: every text at the row's own length, cut at VARCHAR's 32765, which
  # is what the legacy script declares for each function (CSTRING(n) to the
  # longest VARCHAR), whatever the default lengths are.
  lengths() { awk '/^(CREATE OR ALTER|DECLARE EXTERNAL) FUNCTION / {if (f != "") print f ":" l; for (i = 1; $i != "FUNCTION"; i++);
                     f = $(i + 1); l = ""}
                   {t = $0; while (match(t, /(CSTRING|VARCHAR)\([0-9]+\)/)) {n = substr(t, RSTART, RLENGTH); gsub(/[^0-9]/, "", n);
                      l = l " " (n + 0 > 32765 ? 32765 : n); t = substr(t, RSTART + RLENGTH)}}
                   END {if (f != "") print f ":" l}' "$@"; }
  run --longest || fail "--longest exited $?"
  longest=$(lengths "$out")
  legacy=$(lengths "$sql/tavro_udf.sql" "$sql/tavro_file.sql")
  [ "$(wc -l <<< "$longest")" -gt 500 ] || fail "--longest declares $(wc -l <<< "$longest") functions"
  [ "$longest" = "$legacy" ] || fail "--longest lengths differ from the rows': $(diff <(echo "$longest") <(echo "$legacy") | head -5)"
  grep -q '^/\* tavro_udr: functions for the UDR engine written by tavro-declare --longest \*/$' "$out" \
    || fail "--longest header: $(head -2 "$out")"
  grep -q 'VARCHAR(32765) CHARACTER SET WIN1252' "$out" || fail "--longest has no VARCHAR(32765)"
fi

# --examples prints the rows' examples, one a line, as the engine case file the
# generator writes from the same rows (examples.cases) holds them, in its order;
# a name or pattern picks functions as --only does.
if [ -f "$sql/examples.cases" ]; then
  want=$(sed '/^# What the reference/,$d' "$sql/examples.cases" | grep -v '^#' | grep .)
  [ "$(wc -l <<< "$want")" -gt 500 ] || fail "examples.cases holds $(wc -l <<< "$want") examples"
else
  want=""  # rows without examples
fi
run --examples || fail "--examples exited $?: $(cat "$err")"
[ "$(cat "$out")" = "$want" ] || fail "--examples differs from the rows' examples: $(diff <(cat "$out") <(echo "$want") | head -5)"
run --examples 'blob*,ADDDAY'
[ "$(cat "$out")" = "$(grep -E '^(blob[a-z_]*|addday)\(' <<< "$want")" ] || fail "--examples 'blob*,ADDDAY': $(head -5 "$out")"
run --examples --help
grep -q '^  --examples' "$out" || fail "--examples before --help took it as its value"

# A database that cannot be opened: one line, and the password never shown.
run --move-to udr /nonexistent/dir/x.fdb --user SYSDBA --password 'S3cr3t-pw'
rc=$?
[ "$rc" = 2 ] || fail "an unopenable database gave status $rc"
grep -q 'cannot open /nonexistent/dir/x.fdb' "$err" || fail "unopenable database: $(cat "$err")"
[ "$(wc -l < "$err")" = 1 ] || fail "unopenable database: not one line: $(cat "$err")"
! grep -q 'S3cr3t' "$out" "$err" || fail "the password was printed"

[ "$failures" = 0 ] || exit 1
echo "tavro-declare options: all cases hold"
