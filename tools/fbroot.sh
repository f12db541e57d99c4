#!/usr/bin/env bash
# Makes a private Firebird root for embedded use: one installed engine's files, and
# a firebird.conf that lets UDF libraries load from the given directories only, and,
# given a third directory, a plugins.conf whose UDR engine loads modules from it.
# The engine is one that tools/engines.sh finds: Debian's packages, or a tree as
# Firebird's installer lays it out (/opt/firebird, or a directory in TAVRO_FIREBIRD).
# The root's bin/ holds that engine's own isql (also as isql-fb), gbak and gfix, its
# lib/ the engine's client library: run a program linked against libfbclient.so.2
# with LD_LIBRARY_PATH=<root-dir>/lib, or it loads the system's engine instead.
# engine-version and engine-key in the root say which engine it is.
#   tools/fbroot.sh [-e <key|version>] <root-dir> <udf-dir>[;<udf-dir>...] [<udr-dir>]
#   tools/fbroot.sh --list      the engines' versions, newest first
#   tools/fbroot.sh --copy <root-dir> <new-root-dir>
# Without -e the newest engine is taken.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# --copy <root> <new-root>: a copy of a root to change (its firebird.conf, its
# module path), without the lock files, which its engines create and remove
# meanwhile (a copy of them failed on a file that vanished, or shares their state).
if [ "${1:-}" = "--copy" ]; then
  src=${2:?--copy needs a root} dst=${3:?--copy needs a new root}
  mkdir -p "$dst/lock"
  for e in "$src"/*; do
    [ "$e" = "$src/lock" ] || cp -a "$e" "$dst/"
  done
  exit 0
fi
if [ "${1:-}" = "--list" ]; then
  bash "$here/engines.sh" | cut -d' ' -f2
  exit 0
fi
want=
if [ "${1:-}" = "-e" ]; then
  want=$2
  shift 2
fi
root=$1 udfdirs=$2 udrdir=${3:-}

if [ -n "$want" ]; then
  line=$(bash "$here/engines.sh" --find "$want")
else
  line=$(bash "$here/engines.sh" | sed -n 1p)
fi
if [ -z "$line" ]; then
  echo "fbroot: Firebird engine ${want:-of any version} not found (Debian: package firebird${want:-3.0}-server-core;" \
       "an installer's tree: /opt/firebird or a directory in TAVRO_FIREBIRD; found:" \
       "$(bash "$here/engines.sh" --keys | tr '\n' ' '))" >&2
  exit 1
fi
read -r key version layout fbdir <<< "$line"

udr_path() {  # udr_path <plugins.conf>: points the UDR engine's module path at $udrdir
  sed -i -E "s|^([[:space:]]*path[[:space:]]*=).*|\1 $udrdir|" "$1"
  grep -q -E "^[[:space:]]*path[[:space:]]*= $udrdir\$" "$1" \
    || { echo "fbroot: no UDR module path in plugins.conf" >&2; exit 1; }
}
udf_conf() {  # udf_conf <firebird.conf>: that file with our UdfAccess line
  grep -v -E '^[[:space:]]*UdfAccess' "$1" || true
  echo "UdfAccess = Restrict $udfdirs"
}

# An installer's tree: configuration beside the binaries. The tree itself is left
# as it is (it may be a server's /opt/firebird); the root holds copies of what the
# engine writes or what must be real files, and links to the rest.
if [ "$layout" = tree ]; then
  rm -rf "$root/plugins" "$root/lib" "$root/intl" "$root/bin" "$root/tzdata"
  mkdir -p "$root/plugins" "$root/lib" "$root/intl" "$root/bin" "$root/lock"
  for f in "$fbdir"/bin/*; do
    [ -f "$f" ] && [ -x "$f" ] && ln -sfn "$f" "$root/bin/"
  done
  ln -sfn "$fbdir/bin/isql" "$root/bin/isql-fb"
  for f in "$fbdir"/lib/*; do ln -sfn "$f" "$root/lib/"; done
  # Firebird 2.5 embeds through its own library; its libfbclient only speaks to
  # servers. A program linked to libfbclient.so.2 embeds it through this link.
  embed=$(compgen -G "$fbdir/lib/libfbembed.so.[0-9]*.[0-9]*.[0-9]*" | sed -n 1p || true)
  if [ -n "$embed" ]; then
    ln -sfn "$embed" "$root/lib/libfbclient.so.2"
    ln -sfn "$embed" "$root/lib/libfbclient.so"
  fi
  for f in "$fbdir"/plugins/*; do
    [ -f "$f" ] || continue
    ln -f "$f" "$root/plugins/" 2> /dev/null || cp -f "$f" "$root/plugins/"
  done
  cp -f "$fbdir/intl/fbintl" "$fbdir/intl/fbintl.conf" "$root/intl/"
  ln -sfn "$fbdir/firebird.msg" "$root/firebird.msg"
  [ -d "$fbdir/tzdata" ] && ln -sfn "$fbdir/tzdata" "$root/tzdata"
  # The engine may write to the security database and reads the aliases.
  for f in "$fbdir"/security*.fdb "$fbdir"/databases.conf "$fbdir"/aliases.conf "$fbdir"/fbtrace.conf; do
    [ -f "$f" ] && cp -f "$f" "$root/"
  done
  if [ -f "$fbdir/plugins.conf" ]; then
    cp "$fbdir/plugins.conf" "$root/plugins.conf"
    [ -z "$udrdir" ] || udr_path "$root/plugins.conf"
  fi
  udf_conf "$fbdir/firebird.conf" > "$root/firebird.conf"
  echo "$version" > "$root/engine-version"
  echo "$key" > "$root/engine-key"
  exit 0
fi
etc=/etc/firebird/$version

# The messages file: the engine's own, else one of another version's packages
# (Debian 13's Firebird 3 ships none; its client library's is under .../4.0).
msg=$fbdir/firebird.msg
if [ ! -f "$msg" ]; then
  msg=$(find /usr/lib -path '*/firebird/*/firebird.msg' -print 2>/dev/null | sort -V -r | sed -n 1p)
  msg=${msg:-$(find /usr/share/firebird* -name firebird.msg -print -quit 2>/dev/null || true)}
  [ -n "$msg" ] || { echo "fbroot: no firebird.msg for Firebird $version" >&2; exit 1; }
fi

rm -rf "$root/plugins" "$root/lib" "$root/intl" "$root/bin"
mkdir -p "$root/plugins" "$root/lib" "$root/intl" "$root/bin" "$root/lock"
ln -sfn "$msg" "$root/firebird.msg"
# Plugins as real files inside the root: Firebird 4 refuses a plugin loaded through a
# symlinked directory ("Actual module name does not match requested"). Hard links
# where the file system allows them, copies elsewhere.
for f in "$fbdir"/plugins/*; do
  [ -f "$f" ] || continue
  ln -f "$f" "$root/plugins/" 2> /dev/null || cp -f "$f" "$root/plugins/"
done
# The character-set module must be a real file inside the root too: loaded through a
# symlink from an absolute root, it registers no character set, and every
# WIN1252 or ISO8859_1 text fails with "CHARACTER SET ... is not installed".
cp -f "$fbdir/intl/libfbintl.so" "$root/intl/libfbintl.so"
intlconf=$fbdir/intl/fbintl.conf
[ -e "$intlconf" ] || intlconf=$etc/fbintl.conf
ln -sfn "$intlconf" "$root/intl/fbintl.conf"
# lib/: the engine's client and ib_util libraries (Debian 13's Firebird 3 has no lib/
# of its own: the system's, which its isql uses too).
multiarch=$(dirname "$(dirname "$fbdir")")
for f in libfbclient.so libfbclient.so.2 libib_util.so; do
  if [ -e "$fbdir/lib/$f" ]; then ln -sfn "$fbdir/lib/$f" "$root/lib/$f"
  elif [ -e "$multiarch/$f" ]; then ln -sfn "$multiarch/$f" "$root/lib/$f"
  fi
done
# The engine's own isql: on Debian 13 /usr/bin/isql-fb is a wrapper that points
# FIREBIRD at the system root, so the real program under /usr/lib/firebird/<version>.
isql=/usr/lib/firebird/$version/bin/isql-fb
[ -x "$isql" ] || isql=$fbdir/bin/isql-fb
[ -x "$isql" ] || isql=$(command -v isql-fb || true)
[ -n "$isql" ] || { echo "fbroot: isql-fb for Firebird $version not found (package firebird$version-utils)" >&2; exit 1; }
ln -sfn "$isql" "$root/bin/isql-fb"
ln -sfn "$isql" "$root/bin/isql"
# gbak and gfix beside it: Debian 13 has the real ones under /usr/lib/firebird/<version>/bin.
for tool in gbak gfix gstat; do
  t=$(dirname "$isql")/$tool
  [ -x "$t" ] || t=$(command -v "$tool" || true)
  [ -n "$t" ] && ln -sfn "$t" "$root/bin/$tool"
done
echo "$version" > "$root/engine-version"
echo "$key" > "$root/engine-key"

conf_file() {  # conf_file <name>: the system's file of this version
  if [ -f "$etc/$1" ]; then echo "$etc/$1"; else echo "$fbdir/$1"; fi
}
cp "$(conf_file plugins.conf)" "$root/plugins.conf"
[ -z "$udrdir" ] || udr_path "$root/plugins.conf"
# firebird.conf may include service-port.conf, which is looked for beside it.
sp=$(conf_file service-port.conf)
if [ -f "$sp" ]; then cp "$sp" "$root/service-port.conf"; else : > "$root/service-port.conf"; fi
udf_conf "$(conf_file firebird.conf)" > "$root/firebird.conf"
