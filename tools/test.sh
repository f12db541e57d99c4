#!/usr/bin/env bash
# Every test: both client builds with warnings as errors (unit, declaration and
# engine tests), then the unit tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer. Ends with one line "N passed, N failed".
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
  local out
  out=$(ctest --test-dir "$dir" -j "$jobs" --output-on-failure "${ctest_args[@]}" 2>&1)
  echo "$out" | grep -v -E '^ *(Start|[0-9]+/[0-9]+ Test) ' | grep -v '^$'
  local line total bad
  line=$(echo "$out" | grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' | tail -1)
  total=$(echo "$line" | sed -E 's/.*out of ([0-9]+).*/\1/')
  bad=$(echo "$line" | sed -E 's/.* ([0-9]+) tests failed.*/\1/')
  if [ -z "$line" ]; then broken=$((broken + 1)); return; fi
  passed=$((passed + total - bad))
  failed=$((failed + bad))
}

run build-fb2 -- -DTAVRO_FB_CLIENT=2
run build-fb15 -- -DTAVRO_FB_CLIENT=15
run build-asan -L unit -- -DTAVRO_FB_CLIENT=2 -DTAVRO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug

[ "$broken" -eq 0 ] || echo "$broken build(s) failed"
echo "$passed passed, $failed failed"
[ "$broken" -eq 0 ] && [ "$failed" -eq 0 ]
