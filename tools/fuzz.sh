#!/usr/bin/env bash
# Fuzzes every entry point, family by family, with libFuzzer under AddressSanitizer
# and UndefinedBehaviorSanitizer (clang). Seeds come from tests/fuzz/corpus/<family>;
# what a run finds new stays in build-fuzz/corpus/<family>, crashes in
# build-fuzz/findings/. Prints one line per family and a total, and ends with
# "N passed, N failed" (a family passes when its run ends without a finding).
#
#   tools/fuzz.sh [seconds-per-family] [family...]     (default 5 seconds, every family)
#   tools/fuzz.sh 60 str_search blob_read              a longer run of two families
#   TAVRO_FUZZ_JOBS=8 tools/fuzz.sh 300                five minutes a family, eight at once
set -uo pipefail
cd "$(dirname "$0")/.."
secs=${1:-5}
shift || true
bash tools/setup.sh --fuzz || exit 1
jobs=$(nproc 2>/dev/null || echo 2)
dir=build-fuzz
if ! CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DTAVRO_FUZZ=ON -DTAVRO_TESTS=OFF \
       -DCMAKE_BUILD_TYPE=RelWithDebInfo > "$dir.configure.log" 2>&1 \
   || ! cmake --build "$dir" -j "$jobs" --target tavro_fuzz > "$dir.build.log" 2>&1; then
  tail -40 "$dir.configure.log" "$dir.build.log" 2>/dev/null
  echo "fuzz build FAILED"
  echo "0 passed, 1 failed"
  exit 1
fi
fuzzer=$dir/tests/fuzz/tavro_fuzz
families=("$@")
if [ ${#families[@]} -eq 0 ]; then
  # The families this build carries that declare SQL functions.
  for def in $(sed -n 's/#include "\(.*\)"/\1/p' "$dir"/gen/udf_defs.inc "$dir"/gen/file_defs.inc); do
    grep -q '^TAVRO_FN' "$def" && families+=("$(sed -n 's/^TAVRO_FAMILY(\([a-z0-9_]*\),.*/\1/p' "$def")")
  done
fi
mkdir -p "$dir/findings"
# One family's run; its summary line goes to <log>.line.
fuzz_family() {
  local fam=$1 work=$dir/corpus/$1 seeds=tests/fuzz/corpus/$1 log=$dir/fuzz-$1.log rc runs
  mkdir -p "$work" "$seeds"
  TAVRO_FUZZ_FAMILY=$fam "$fuzzer" -max_total_time="$secs" -timeout=30 -rss_limit_mb=4096 -max_len=70000 \
    -artifact_prefix="$dir/findings/$fam-" -print_final_stats=1 "$work" "$seeds" > "$log" 2>&1
  rc=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  echo "$fam ${runs:-0} $rc" > "$log.line"
}
# TAVRO_FUZZ_JOBS families at once (default 1).
par=${TAVRO_FUZZ_JOBS:-1}
running=0
for fam in "${families[@]}"; do
  fuzz_family "$fam" &
  running=$((running + 1))
  if [ "$running" -ge "$par" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait
passed=0 failed=0 total=0
for fam in "${families[@]}"; do
  read -r _ runs rc < "$dir/fuzz-$fam.log.line"
  total=$((total + runs))
  if [ "$rc" -eq 0 ]; then
    passed=$((passed + 1))
    printf '%-22s %10s runs  ok\n' "$fam" "$runs"
  else
    failed=$((failed + 1))
    printf '%-22s %10s runs  FINDING (see %s)\n' "$fam" "$runs" "$dir/fuzz-$fam.log"
    grep -m 5 -E 'FINDING|ERROR: |runtime error|SUMMARY' "$dir/fuzz-$fam.log"
  fi
done
echo "fuzzing: $total runs in all, ${secs}s per family"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
