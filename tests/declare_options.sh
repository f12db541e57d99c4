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
--form legacy --only ltrim --text-length 1024|^DECLARE EXTERNAL FUNCTION ltrim$|RETURNS CSTRING\(1024\) CHARACTER SET WIN1252 FREE_IT
--form legacy --only ltrim --text-length 1024|^DECLARE EXTERNAL FUNCTION ltrim$|^  CSTRING\(1024\) CHARACTER SET WIN1252 NULL$
--form legacy --only ltrim,rtrim --length LTRIM=80|^DECLARE EXTERNAL FUNCTION [lr]trim$|RETURNS CSTRING\(32767\) CHARACTER SET WIN1252 FREE_IT
--form legacy --only ltrim,rtrim --length ltrim=80|^DECLARE EXTERNAL FUNCTION [lr]trim$|RETURNS CSTRING\(80\) CHARACTER SET WIN1252 FREE_IT
--form legacy --only ltrim --text-length 32767|^DECLARE EXTERNAL FUNCTION ltrim$|CSTRING\(32767\)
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
--only ltrim --text-length 1024|^CREATE OR ALTER FUNCTION ltrim \($|^  RETURNS VARCHAR\(1024\) CHARACTER SET WIN1252$
--only ltrim --text-length 1024|^CREATE OR ALTER FUNCTION ltrim \($|^  A1 VARCHAR\(1024\) CHARACTER SET WIN1252\)$
--only ltrim --text-length 32765|^CREATE OR ALTER FUNCTION ltrim \($|VARCHAR\(32765\)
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
--form legacy --only ltrim --text-length 32768|over the legacy form's longest text, 32767
--length ltrim|not NAME=N
--length =5|not NAME=N
--form legacy --only ltrim --length rtrim=5|--length rtrim: not one of the functions declared
--form legacy --only addday --length addday=5|no text argument or result
--form legacy --only gtin8 --text-length 9000|gtin8 has text in the database's character set, at most 8191
--apply|belong to --move-to
--user sysdba|belong to --move-to
--move-to udr|needs a value
--move-to sideways x.fdb|neither udr nor legacy
--move-to udr x.fdb --only ltrim|--move-to takes only
--move-to udr x.fdb --module ,|no module name given
CASES
if [ "$flavour" = fb2 ]; then
  run --form udr --only 'u_*' --text-length 9000
  [ $? = 2 ] && grep -q "UTF8 text, at most 8191" "$err" || fail "UTF8 beyond 8191 accepted: $(cat "$err")"
  run --only ltrim --text-length 32766
  [ $? = 2 ] && grep -q "over the UDR form's longest text, 32765" "$err" || fail "VARCHAR(32766) accepted: $(cat "$err")"
else
  run --form udr
  [ $? = 2 ] && grep -q "no UDR module" "$err" || fail "the 1.5 client build wrote a UDR script"
fi

# A database that cannot be opened: one line, and the password never shown.
run --move-to udr /nonexistent/dir/x.fdb --user SYSDBA --password 'S3cr3t-pw'
rc=$?
[ "$rc" = 2 ] || fail "an unopenable database gave status $rc"
grep -q 'cannot open /nonexistent/dir/x.fdb' "$err" || fail "unopenable database: $(cat "$err")"
[ "$(wc -l < "$err")" = 1 ] || fail "unopenable database: not one line: $(cat "$err")"
! grep -q 'S3cr3t' "$out" "$err" || fail "the password was printed"

[ "$failures" = 0 ] || exit 1
echo "tavro-declare options: all cases hold"
