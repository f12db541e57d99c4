#!/usr/bin/env bash
# Makes a private Firebird root for embedded use: the system engine's files, and a
# firebird.conf that lets UDF libraries load from the given directories only, and,
# given a third directory, a plugins.conf whose UDR engine loads modules from it.
#   tools/fbroot.sh <root-dir> <udf-dir>[;<udf-dir>...] [<udr-dir>]
set -euo pipefail
root=$1 udfdirs=$2 udrdir=${3:-}
msg=$(find /usr/lib -path '*/firebird/3.0/firebird.msg' -print -quit 2>/dev/null || true)
if [ -z "$msg" ]; then
  echo "fbroot: Firebird 3 engine files not found (package firebird3.0-server-core)" >&2
  exit 1
fi
fbdir=$(dirname "$msg")
mkdir -p "$root"
for f in firebird.msg plugins lib; do
  ln -sfn "$fbdir/$f" "$root/$f"
done
# The character-set module must be a real file inside the root: loaded through a
# symlink from an absolute root, it registers no character set, and every
# WIN1252 or ISO8859_1 text fails with "CHARACTER SET ... is not installed".
[ -L "$root/intl" ] && rm "$root/intl"
mkdir -p "$root/intl" "$root/lock"
cp -f "$fbdir/intl/libfbintl.so" "$root/intl/libfbintl.so"
ln -sfn "$fbdir/intl/fbintl.conf" "$root/intl/fbintl.conf"
cp "$fbdir/plugins.conf" "$root/plugins.conf" 2>/dev/null || cp /etc/firebird/3.0/plugins.conf "$root/plugins.conf"
if [ -n "$udrdir" ]; then
  sed -i -E "s|^([[:space:]]*path[[:space:]]*=).*|\1 $udrdir|" "$root/plugins.conf"
  grep -q -E "^[[:space:]]*path[[:space:]]*= $udrdir\$" "$root/plugins.conf" \
    || { echo "fbroot: no UDR module path in plugins.conf" >&2; exit 1; }
fi
conf=/etc/firebird/3.0/firebird.conf
[ -f "$conf" ] || conf="$fbdir/firebird.conf"
{
  grep -v -E '^[[:space:]]*UdfAccess' "$conf" || true
  echo "UdfAccess = Restrict $udfdirs"
} > "$root/firebird.conf"
