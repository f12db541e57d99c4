#!/usr/bin/env bash
# Every test: both client builds with warnings as errors (unit, declaration and
# engine tests against every installed Firebird engine), the unit tests again under
# AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer and under
# ThreadSanitizer, a short libFuzzer run over every entry point, and, as root on x86,
# the Firebird 2 client build in a 32-bit Debian 12 against the 32-bit engine
# (TAVRO_I386=0 leaves that out) and, on amd64, in a Debian 13 against its Firebird 4.0
# and 3.0 (TAVRO_TRIXIE=0 leaves that out). Where ../shared/engines holds the
# Firebird 2.5.9, 5.0.4 and 6.0 trees, every stage also tests against those.
# TAVRO_I386_ROOT and TAVRO_TRIXIE_ROOT choose the chroots' directories (defaults as
# in tools/test-i386.sh and tools/test-trixie.sh).
# Ends with one line "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh --tests || exit 1
# Firebird 2.5, 5 and 6 as installer trees, unpacked from ../shared/engines when it is
# there (TAVRO_ENGINE_TREES chooses where): the engine tests then run on them too.
trees=$(bash tools/engine-trees.sh "${TAVRO_ENGINE_TREES:-/var/tmp/tavro-engines}") || exit 1
if [ -n "$trees" ]; then
  export TAVRO_FIREBIRD=${TAVRO_FIREBIRD:+$TAVRO_FIREBIRD:}$trees
  echo "== engines: $(bash tools/engines.sh | awk '{printf "%s%s (%s)", sep, $1, $2; sep=", "}')"
fi
jobs=$(nproc 2>/dev/null || echo 2)
passed=0 failed=0 broken=0
start=$SECONDS

i386=no trixie=no
if [ "$(id -u)" -eq 0 ] && [[ "$(uname -m)" =~ ^(x86_64|i[3-6]86)$ ]]; then
  [ "${TAVRO_I386:-1}" != 0 ] && i386=yes
  [ "${TAVRO_TRIXIE:-1}" != 0 ] && [ "$(uname -m)" = x86_64 ] && trixie=yes
fi
# The chroots are made and given their packages in the background while the host
# builds: that is mostly waiting for the network and the disk.
declare -A prepare_pid=()
chroot_dir() {  # chroot_dir <i386|trixie>: the directory given for it, if any
  if [ "$1" = i386 ]; then echo "${TAVRO_I386_ROOT:-}"; else echo "${TAVRO_TRIXIE_ROOT:-}"; fi
}
if [ "$i386" = yes ] || [ "$trixie" = yes ]; then
  command -v debootstrap > /dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap > /dev/null
  for stage in i386 trixie; do
    [ "${!stage}" = yes ] || continue
    # Its status goes into a file: by the time it is waited for, thousands of build
    # processes later, its pid may have been reused and bash has forgotten it
    # ("wait: pid N is not a child of this shell").
    rm -f "build-$stage-prepare.status"
    { bash "tools/test-$stage.sh" --prepare $(chroot_dir "$stage") > "build-$stage-prepare.log" 2>&1
      echo $? > "build-$stage-prepare.status"; } &
    prepare_pid[$stage]=$!
  done
fi

run() {  # run <build-dir> [--target <target>] <ctest args...> -- <cmake args...>
  local dir=$1; shift
  local ctest_args=() target=()
  if [ "$1" = "--target" ]; then target=(--target "$2"); shift 2; fi
  while [ "$1" != "--" ]; do ctest_args+=("$1"); shift; done
  shift
  echo "== $dir: cmake $* ($((SECONDS - start))s)"
  if ! cmake -S . -B "$dir" -G Ninja -DTAVRO_WERROR=ON "$@" > "$dir.configure.log" 2>&1 \
     || ! cmake --build "$dir" -j "$jobs" "${target[@]}" > "$dir.build.log" 2>&1; then
    cat "$dir.configure.log" "$dir.build.log" 2>/dev/null | tail -40
    echo "== $dir: build FAILED"
    broken=$((broken + 1))
    return
  fi
  count "$(ctest --test-dir "$dir" -j "$jobs" --output-on-failure "${ctest_args[@]}" 2>&1)"
  # The engine tests' databases in memory are given back (templates included).
  local work
  work=$(sed -n 's/^TAVRO_ENGINE_WORK_DIR:[A-Z]*=//p' "$dir/CMakeCache.txt")
  case "$work" in /dev/shm/tavro-*) rm -rf "$work" ;; esac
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
# These two run the unit tests only, so they build the unit tests only.
ASAN_OPTIONS=detect_leaks=1 run build-asan --target tavro_unit_tests -L unit -- \
  -DTAVRO_FB_CLIENT=2 -DTAVRO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
run build-tsan --target tavro_unit_tests -L unit -- -DTAVRO_FB_CLIENT=2 -DTAVRO_TSAN=ON -DCMAKE_BUILD_TYPE=Debug

# A short fuzz run over every family (TAVRO_FUZZ_SECONDS per family; 0 leaves it out).
fuzz_secs=${TAVRO_FUZZ_SECONDS:-5}
if [ "$fuzz_secs" != 0 ]; then
  echo "== fuzz: ${fuzz_secs}s per family ($((SECONDS - start))s)"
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

chroot_stage() {  # chroot_stage <i386|trixie> <title>
  local stage=$1
  echo "== $stage: $2 ($((SECONDS - start))s)"
  if [ -n "${prepare_pid[$stage]:-}" ]; then
    wait "${prepare_pid[$stage]}" 2> /dev/null || true
    # Forgotten by bash, it may still run: its status file says when it is done.
    while [ ! -s "build-$stage-prepare.status" ] && kill -0 "${prepare_pid[$stage]}" 2> /dev/null; do sleep 2; done
  fi
  if [ -n "${prepare_pid[$stage]:-}" ] && [ "$(cat "build-$stage-prepare.status" 2> /dev/null)" != 0 ]; then
    tail -20 "build-$stage-prepare.log"
    echo "== $stage: preparing the chroot FAILED"
  fi
  count "$(bash "tools/test-$stage.sh" $(chroot_dir "$stage") 2>&1)"
}
if [ "$i386" = yes ]; then
  chroot_stage i386 "32-bit Debian 12 chroot"
else
  echo "== i386: skipped (needs root on x86; TAVRO_I386=0 turns it off)"
fi
if [ "$trixie" = yes ]; then
  chroot_stage trixie "Debian 13 chroot, its Firebird 4.0 and 3.0 and the trees"
else
  echo "== trixie: skipped (needs root on amd64; TAVRO_TRIXIE=0 turns it off)"
fi
echo "== done ($((SECONDS - start))s)"

[ "$broken" -eq 0 ] || echo "$broken build(s) failed"
echo "$passed passed, $failed failed"
[ "$broken" -eq 0 ] && [ "$failed" -eq 0 ]
