#!/usr/bin/env bash
# Makes a private Firebird root for embedded use: one installed engine's files, and
# a firebird.conf that lets UDF libraries load from the given directories only, and,
# given a third directory, a plugins.conf whose UDR engine loads modules from it.
# The root's bin/isql-fb is that engine's own isql (run it with FIREBIRD=<root-dir>).
#   tools/fbroot.sh [-e <version>] <root-dir> <udf-dir>[;<udf-dir>...] [<udr-dir>]
#   tools/fbroot.sh --list      the installed engines' versions, newest first
# Without -e the newest installed engine is taken.
set -euo pipefail

# Engine directories: /usr/lib/<triplet>/firebird/<version> holding plugins/libEngineNN.so.
engines() {
  local e
  for e in /usr/lib/*/firebird/*/plugins/libEngine[0-9]*.so /usr/lib/firebird/*/plugins/libEngine[0-9]*.so; do
    [ -f "$e" ] && dirname "$(dirname "$e")"
  done | sort -u
}
version_of() { basename "$1"; }

if [ "${1:-}" = "--list" ]; then
  for d in $(engines); do version_of "$d"; done | sort -V -r -u
  exit 0
fi
want=
if [ "${1:-}" = "-e" ]; then
  want=$2
  shift 2
fi
root=$1 udfdirs=$2 udrdir=${3:-}

fbdir=
for d in $(engines); do
  v=$(version_of "$d")
  [ -z "$want" ] || [ "$v" = "$want" ] || continue
  if [ -z "$fbdir" ] || [ "$(printf '%s\n%s\n' "$(version_of "$fbdir")" "$v" | sort -V | tail -1)" = "$v" ]; then
    fbdir=$d
  fi
done
if [ -z "$fbdir" ]; then
  echo "fbroot: Firebird engine ${want:-of any version} not found" \
       "(package firebird${want:-3.0}-server-core; installed: $(for d in $(engines); do version_of "$d"; done | tr '\n' ' '))" >&2
  exit 1
fi
version=$(version_of "$fbdir")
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
echo "$version" > "$root/engine-version"

conf_file() {  # conf_file <name>: the system's file of this version
  if [ -f "$etc/$1" ]; then echo "$etc/$1"; else echo "$fbdir/$1"; fi
}
cp "$(conf_file plugins.conf)" "$root/plugins.conf"
if [ -n "$udrdir" ]; then
  sed -i -E "s|^([[:space:]]*path[[:space:]]*=).*|\1 $udrdir|" "$root/plugins.conf"
  grep -q -E "^[[:space:]]*path[[:space:]]*= $udrdir\$" "$root/plugins.conf" \
    || { echo "fbroot: no UDR module path in plugins.conf" >&2; exit 1; }
fi
# firebird.conf may include service-port.conf, which is looked for beside it.
sp=$(conf_file service-port.conf)
if [ -f "$sp" ]; then cp "$sp" "$root/service-port.conf"; else : > "$root/service-port.conf"; fi
{
  grep -v -E '^[[:space:]]*UdfAccess' "$(conf_file firebird.conf)" || true
  echo "UdfAccess = Restrict $udfdirs"
} > "$root/firebird.conf"
