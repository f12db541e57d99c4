# Sourced by the shell engine tests and the demo: the environment of one private engine root
# (tools/fbroot.sh), its own isql, and a check that the engine a database runs on
# is the root's.
#   . tools/rootenv.sh <firebird-root>
export FIREBIRD=$1
# Lock files in the root: a /tmp/firebird made by root here would keep a Firebird
# server installed later from starting (its postinst failed on it: "Permission denied").
export FIREBIRD_LOCK=${FIREBIRD_LOCK:-$1/lock}
# The root's client library: the system's would load the system's engine.
export LD_LIBRARY_PATH=$FIREBIRD/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
engine_version=$(cat "$FIREBIRD/engine-version")
engine_key=$(cat "$FIREBIRD/engine-key" 2> /dev/null || echo "fb${engine_version%%.*}")
engine_major=${engine_version%%.*}
# Firebird 2.5 checks embedded logins against its security database, whose SYSDBA
# has the installer's default password; later engines need none embedded.
if [ "$engine_major" -lt 3 ]; then
  export ISC_USER=${ISC_USER:-SYSDBA} ISC_PASSWORD=${ISC_PASSWORD:-masterkey}
fi
# The engine's own isql (tools/fbroot.sh links it into the root).
isql() { "$FIREBIRD/bin/isql-fb" -q -b "$@" 2>&1; }
# check_engine <database>: fails unless the database runs on the root's engine.
check_engine() {
  local got
  got=$(echo "SET LIST ON; SELECT rdb\$get_context('SYSTEM', 'ENGINE_VERSION') AS V FROM rdb\$database;" \
          | isql "$1" | awk '/^V /{print $2}')
  case "$got" in
    "$engine_version" | "$engine_version".*) ;;
    *) echo "FAILED: the engine is Firebird '$got', not the root's $engine_version"; exit 1 ;;
  esac
}
