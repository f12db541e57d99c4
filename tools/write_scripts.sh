#!/usr/bin/env bash
# The declaration and drop scripts the build installs: tavro-declare's output for
# every function at the rows' lengths.
#   tools/write_scripts.sh <tavro-declare> <sql-dir> <fb2|fb15>
set -euo pipefail
tool=$1 dir=$2 flavour=$3
mkdir -p "$dir"
write() { local out=$1; shift; "$tool" "$@" > "$out.tmp" && mv "$out.tmp" "$out"; }
for lib in tavro_udf tavro_file; do
  write "$dir/$lib.sql" --form legacy --family "$lib"
  write "$dir/${lib}_drop.sql" --form legacy --family "$lib" --drop
done
if [ "$flavour" = fb2 ]; then
  write "$dir/tavro_udr.sql" --form udr
  write "$dir/tavro_udr_drop.sql" --form udr --drop
fi
