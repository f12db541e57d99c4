#!/usr/bin/env bash
# Every test: both client builds with warnings as errors (unit, declaration and
# engine tests), the unit tests again under AddressSanitizer, UndefinedBehaviorSanitizer
# and LeakSanitizer and under ThreadSanitizer, a short libFuzzer run over every entry
# point, and, as root on x86, the Firebird 2 client build in
# a 32-bit Debian against the 32-bit engine (TAVRO_I386=0 leaves that out).
# Ends with one line "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh --tests || exit 1
jobs=$(nproc 2>/dev/null || echo 2)
passed=0 failed=0 broken=0

run() {  # run <build-dir> <ctest args...> -- <cmake args...>
  local dir=$1; shift
  local ctest_args=()
  while [ "$1" != "--" ]; do ctest_args+=("$1"); shift; done
  shift
  echo "== $dir: cmake $*"
  if ! cmake -S . -B "$dir" -G Ninja -DTAVRO_WERROR=ON "$@" > "$dir.configure.log" 2>&1 \
     || ! cmake --build "$dir" -j "$jobs" > "$dir.build.log" 2>&1; then
    cat "$dir.configure.log" "$dir.build.log" 2>/dev/null | tail -40
    echo "== $dir: build FAILED"
    broken=$((broken + 1))
    return
  fi
  count "$(ctest --test-dir "$dir" -j "$jobs" --output-on-failure "${ctest_args[@]}" 2>&1)"
}

count() {  # count <ctest output>: shows it without the progress lines and adds up its totals
  local out=$1 line total bad
  echo "$out" | grep -v -E '^ *(Start|[0-9]+/[0-9]+ Test) ' | grep -v '^$'
  line=$(echo "$out" | grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' | tail -1)
  total=$(echo "$line" | sed -E 's/.*out of ([0-9]+).*/\1/')
  bad=$(echo "$line" | sed -E 's/.* ([0-9]+) tests failed.*/\1/')
  if [ -z "$line" ]; then broken=$((broken + 1)); return; fi
  passed=$((passed + total - bad))
  failed=$((failed + bad))
}

run build-fb2 -- -DTAVRO_FB_CLIENT=2
run build-fb15 -- -DTAVRO_FB_CLIENT=15
# Leaks count as failures: LeakSanitizer runs at the end of the sanitized unit tests.
ASAN_OPTIONS=detect_leaks=1 run build-asan -L unit -- -DTAVRO_FB_CLIENT=2 -DTAVRO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
run build-tsan -L unit -- -DTAVRO_FB_CLIENT=2 -DTAVRO_TSAN=ON -DCMAKE_BUILD_TYPE=Debug

# A short fuzz run over every family (TAVRO_FUZZ_SECONDS per family; 0 leaves it out).
fuzz_secs=${TAVRO_FUZZ_SECONDS:-5}
if [ "$fuzz_secs" != 0 ]; then
  echo "== fuzz: ${fuzz_secs}s per family"
  out=$(TAVRO_FUZZ_JOBS=${TAVRO_FUZZ_JOBS:-$jobs} bash tools/fuzz.sh "$fuzz_secs" 2>&1)
  echo "$out" | grep -v -E '^[0-9]+ passed, [0-9]+ failed$'
  line=$(echo "$out" | grep -E '^[0-9]+ passed, [0-9]+ failed$' | tail -1)
  if [ -z "$line" ]; then
    broken=$((broken + 1))
  else
    passed=$((passed + $(echo "$line" | cut -d' ' -f1)))
    failed=$((failed + $(echo "$line" | cut -d' ' -f3)))
  fi
fi

if [ "${TAVRO_I386:-1}" != 0 ] && [ "$(id -u)" -eq 0 ] && [[ "$(uname -m)" =~ ^(x86_64|i[3-6]86)$ ]]; then
  echo "== i386: 32-bit Debian chroot"
  count "$(bash tools/test-i386.sh 2>&1)"
else
  echo "== i386: skipped (needs root on x86; TAVRO_I386=0 turns it off)"
fi

[ "$broken" -eq 0 ] || echo "$broken build(s) failed"
echo "$passed passed, $failed failed"
[ "$broken" -eq 0 ] && [ "$failed" -eq 0 ]
