#!/usr/bin/env bash
# What each form costs a server under load: 32 connections running a mix of every
# family (bench/server_mix.sql, one statement a family), in the legacy form, the
# UDR form at candidate default text lengths, and beside each UDR length a "floor"
# module (bench/floor_udr.cpp: every function registered, each call does nothing)
# declared with the same script, so the engine's own share shows apart from ours.
# Reports calls per second and the server's anonymous memory (RssAnon, summed over
# its processes) while the connections are attached and idle, and after they left.
#   bench/server_mix.sh <build-dir>                 Debian's Firebird 3 server, Super and Classic
#   bench/server_mix.sh <build-dir> <engine>        the same client embedded in an engine that
#                                                   tools/engines.sh finds: its key (fb4, fb5, ...)
#                                                   or an installer's tree (5.0.4, ...)
# The server (package firebird3.0-server) runs from a private root on a private
# port, never the system service; each configuration gets a fresh server.
# Environment: LENGTHS (the UDR scripts, default "255 1024 8191 longest default": every
# text at n characters or less, every text at the longest, and the build's own
# tavro_udr.sql), MODES (default "Super Classic"), CONNECTIONS (32), SECONDS_RUN (8 a
# run), ROWS (rows of the table, 200), PORT (3071, the first of 50 ports: one a
# server start), FLOOR (1; 0 leaves the floor out), CPUS (the cores server and
# client may use, default 0-7: the machine is shared).
# The whole script is one function, read before it runs: editing the file during a
# run cannot change the run.
set -euo pipefail
main() {
if [ -z "${SERVER_MIX_PINNED:-}" ] && command -v taskset > /dev/null; then
  SERVER_MIX_PINNED=1 exec taskset -c "${CPUS:-0-7}" bash "$0" "$@"
fi
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/.." && pwd)
build=$(cd "${1:?usage: server_mix.sh <build-dir> [<engine>]}" && pwd)
engine=${2:-}
tree=$engine
lengths=${LENGTHS:-255 1024 8191 longest default}
modes=${MODES:-Super Classic}
connections=${CONNECTIONS:-32} seconds=${SECONDS_RUN:-8} rows=${ROWS:-200} port=${PORT:-3071}
floor=${FLOOR:-1}
tool=$build/bin/tavro-declare
for f in "$tool" "$build/sql/tavro_udf.sql" "$build/sql/tavro_udr.sql" "$build/lib/libtavro_udr.so"; do
  [ -e "$f" ] || { echo "server_mix: no $f: build the Firebird 2 client flavour first" >&2; exit 1; }
done
server=/usr/sbin/firebird
if [ -z "$tree" ] && [ ! -x "$server" ]; then
  echo "server_mix: no $server: apt-get install firebird3.0-server (the service need not run)" >&2; exit 1
fi

work=$build/server-mix${tree:+-$(basename "$tree")}
rm -rf "$work"
mkdir -p "$work/udr" "$work/db"
fbinc=$(dirname "$(find /usr/include -name UdrCppEngine.h -path '*firebird*' -print -quit)")
# The client and the floor module, built here: they are the benchmark's, not the library's.
g++ -O2 -std=c++17 -o "$work/mix_client" "$here/mix_client.cpp" -lfbclient -lpthread
for d in "$src"/udf/*.def "$src"/fileudf/*.def; do echo "#include \"$d\""; done > "$work/floor_rows.inc"
g++ -O2 -std=c++17 -shared -fPIC -I"$work" -I"$(dirname "$fbinc")" -o "$work/udr/libtavro_floor.so" \
  "$here/floor_udr.cpp"
cp "$build/lib/libtavro_udr.so" "$work/udr/"

if [ -n "$tree" ]; then
  # A private root of that engine (tools/fbroot.sh): UdfAccess for our libraries, our
  # modules on its UDR path, its own client library.
  root=$work/engine
  key=$engine
  if [ -d "$engine" ]; then
    tree_dir=$(cd "$engine" && pwd -P)
    export TAVRO_FIREBIRD=$tree_dir${TAVRO_FIREBIRD:+:$TAVRO_FIREBIRD}
    key=$(bash "$src/tools/engines.sh" | awk -v d="$tree_dir" '$4 == d {print $1; exit}')
    [ -n "$key" ] || { echo "server_mix: $engine is no Firebird tree" >&2; exit 1; }
  fi
  bash "$src/tools/fbroot.sh" -e "$key" "$root" "$build/lib" "$work/udr"
  isql_bin=$root/bin/isql-fb
  export LD_LIBRARY_PATH=$root/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
else
  root=$work/fbroot
  bash "$src/tools/fbroot.sh" -e 3.0 "$root" "$build/lib" "$work/udr"
  isql_bin=$root/bin/isql-fb
  cp /var/lib/firebird/3.0/system/security3.fdb "$root/security3.fdb"
  echo "SecurityDatabase = $root/security3.fdb" >> "$root/firebird.conf"
fi
export FIREBIRD=$root FIREBIRD_LOCK=$root/lock
mkdir -p "$FIREBIRD_LOCK"
isql() { "$isql_bin" -q -b "$@"; }
if [ -z "$tree" ]; then
  echo "CREATE OR ALTER USER SYSDBA PASSWORD 'masterkey'; COMMIT;" | isql -user SYSDBA "$root/security3.fdb" > /dev/null
fi

# The databases: one a configuration, each with the table the statements read.
configs=(legacy)
make_db() {  # make_db <name> <script>...
  local db=$work/db/$1.fdb f
  shift
  echo "CREATE DATABASE '$db' USER 'SYSDBA';" | isql > /dev/null
  for f in "$@"; do isql "$db" -i "$f" > /dev/null; done
  isql "$db" > /dev/null <<SQL
CREATE TABLE mix (n INTEGER, d DOUBLE PRECISION, ts TIMESTAMP, ts2 TIMESTAMP,
  s VARCHAR(40) CHARACTER SET WIN1252, u VARCHAR(40) CHARACTER SET UTF8, b BLOB SUB_TYPE 0);
COMMIT;
SET TERM ^;
EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN
  WHILE (i < $rows) DO BEGIN
    INSERT INTO mix VALUES (:i, :i * 1.37 - 50, DATEADD(:i DAY TO TIMESTAMP '2009-09-25 14:30:00'),
      DATEADD(:i * 3 DAY TO TIMESTAMP '2001-02-03 04:05:06'), '  Word ' || :i || ' of the mix ',
      _UTF8 'Wört ' || :i || _UTF8 ' ähnlich', 'blob text ' || :i);
    i = i + 1;
  END
END^
SET TERM ;^
COMMIT;
SQL
}
make_db legacy "$build/sql/tavro_udf.sql" "$build/sql/tavro_file.sql"
for n in $lengths; do
  case $n in
    default) cp "$build/sql/tavro_udr.sql" "$work/db/udr-$n.sql" ;;
    # Every text at the longest its form and character set allow (older tools: their default).
    longest) "$tool" --form udr --longest > "$work/db/udr-$n.sql" 2> /dev/null \
               || cp "$build/sql/tavro_udr.sql" "$work/db/udr-$n.sql" ;;
    *) "$tool" --form udr --text-length "$n" > "$work/db/udr-$n.sql" ;;
  esac
  make_db "udr-$n" "$work/db/udr-$n.sql"
  configs+=("udr-$n")
  if [ "$floor" = 1 ]; then
    sed 's/tavro_udr!/tavro_floor!/' "$work/db/udr-$n.sql" > "$work/db/floor-$n.sql"
    make_db "floor-$n" "$work/db/floor-$n.sql"
    configs+=("floor-$n")
  fi
done
version=$(echo "SELECT rdb\$get_context('SYSTEM', 'ENGINE_VERSION') FROM rdb\$database;" \
  | isql "$work/db/legacy.fdb" | awk 'NF {v = $1} END {print v}')

# The server's processes: the listener and, in Classic, one a connection (reparented
# away from the listener), told apart from every other process by this run's root.
server_pids() {
  local p
  for p in /proc/[0-9]*; do
    [ "$(cat "$p/comm" 2> /dev/null)" = firebird ] || continue
    tr '\0' '\n' < "$p/environ" 2> /dev/null | grep -qx "FIREBIRD=$root" && echo "${p#/proc/}"
  done
  return 0
}
# RssAnon in MB, summed over the given processes.
rss() {
  local total=0 kb p
  for p in "$@"; do
    kb=$(awk '/^RssAnon:/ {print $2}' "/proc/$p/status" 2>/dev/null || echo 0)
    total=$((total + ${kb:-0}))
  done
  awk -v k="$total" 'BEGIN { printf "%.0f", k / 1024 }'
}

started=
stop_server() {
  local p pids alive
  [ -n "$started" ] || return 0
  pids=$(server_pids)
  for p in $pids; do kill "$p" 2> /dev/null || true; done
  for _ in $(seq 100); do
    alive=
    for p in $pids; do kill -0 "$p" 2> /dev/null && alive=1; done
    [ -z "$alive" ] && break
    sleep 0.1
  done
  for p in $pids; do kill -9 "$p" 2> /dev/null || true; done
  started=
}
trap stop_server EXIT
starts=0
start_server() {  # start_server <mode>: a fresh port each time, no wait for the last one's
  serverport=$((port + starts % 50))
  starts=$((starts + 1))
  sed -i -E '/^(ServerMode|RemoteServicePort|RemoteBindAddress) /d' "$root/firebird.conf"
  printf 'ServerMode = %s\nRemoteServicePort = %s\nRemoteBindAddress = 127.0.0.1\n' "$1" "$serverport" >> "$root/firebird.conf"
  if ss -Hltn "sport = :$serverport" | grep -q .; then echo "server_mix: port $serverport is taken (PORT=...)" >&2; exit 1; fi
  # Its standard input must be no socket: a Classic server would take it for inetd's.
  "$server" -p "$serverport" < /dev/null > "$work/server.log" 2>&1 &
  # The listener is found by its port.
  for _ in $(seq 300); do
    started=$(ss -Hltnp "sport = :$serverport" | sed -n -E 's/.*pid=([0-9]+).*/\1/p' | head -1)
    [ -n "$started" ] && return 0
    sleep 0.1
  done
  echo "server_mix: the server did not start (see $work/server.log)" >&2; exit 1
}

run_one() {  # run_one <mode> <config>: calls/s, MB attached, MB after into $work/result
  local dsn=$work/db/$2.fdb hold=$work/hold pid got attached after
  rm -f "$hold".*
  if [ "$1" = embedded ]; then
    "$work/mix_client" "$dsn" "$connections" "$seconds" "$rows" "$here/server_mix.sql" "$hold" > "$work/client.out" &
    pid=$!
  else
    start_server "$1"
    dsn=127.0.0.1/$serverport:$dsn
    "$work/mix_client" "$dsn" "$connections" "$seconds" "$rows" "$here/server_mix.sql" "$hold" > "$work/client.out" &
    pid=$!
  fi
  while [ ! -e "$hold.done" ]; do
    kill -0 "$pid" 2> /dev/null || { wait "$pid" || true; echo "server_mix: the client failed on $2 ($1)" >&2; exit 1; }
    sleep 0.1
  done
  if [ "$1" = embedded ]; then attached=$(rss "$pid"); else attached=$(rss $(server_pids)); fi
  # Where it lies, for a closer look: the mappings of the (listening) process.
  cp "/proc/${started:-$pid}/smaps" "$work/smaps-$1-$2" 2> /dev/null || true
  : > "$hold.go"
  wait "$pid" || { echo "server_mix: the client failed on $2 ($1)" >&2; exit 1; }
  got=$(awk '{print $2}' "$work/client.out")
  if [ "$1" = embedded ]; then after=-
  else sleep 1; after=$(rss $(server_pids)); stop_server
  fi
  printf '%s %s %s\n' "$got" "$attached" "$after" > "$work/result"
}

[ -n "$tree" ] && modes=embedded
echo "Firebird $version; $connections connections, $seconds s a run, $rows rows; statements: $(grep -c -v '^#' "$here/server_mix.sql")"
printf '%-10s %-14s %12s %14s %12s\n' mode declarations calls/s "MB attached" "MB after"
for m in $modes; do
  for c in "${configs[@]}"; do
    run_one "$m" "$c"
    read -r cps att aft < "$work/result"
    printf '%-10s %-14s %12s %14s %12s\n' "$m" "$c" "$cps" "$att" "$aft"
  done
done
}
main "$@"
