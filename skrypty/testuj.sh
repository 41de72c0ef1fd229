#!/usr/bin/env bash
# Builds and runs every test: the unit and integration tests, the whole suite again under AddressSanitizer
# with UndefinedBehaviorSanitizer and under ThreadSanitizer, and the parsers' fuzz targets for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."

skrypty/pakiety.sh testy
jobs="$(nproc)"
czas_fuzz="${TEMBRIO_CZAS_FUZZ:-60}"
passed=0

echo "== Testy (release) =="
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs" | tee build/ctest.log
n=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' build/ctest.log | tail -n 1)
passed=$((passed + ${n:-0}))

# The real-host tests (Ardour, wine) run once, in the release build only.
filtr_sanitizerow='-*Ardour*:*Wine*'

echo "== Wszystkie testy pod AddressSanitizer i UndefinedBehaviorSanitizer =="
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTEMBRIO_POMIARY=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all -g" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build build-asan -j"$jobs" --target tembrio_testy
ASAN_OPTIONS="detect_leaks=1" build-asan/tests/tembrio_testy --gtest_filter="$filtr_sanitizerow" --gtest_brief=1
passed=$((passed + 1))

echo "== Wszystkie testy pod ThreadSanitizer =="
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTEMBRIO_POMIARY=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -g" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build build-tsan -j"$jobs" --target tembrio_testy
TSAN_OPTIONS="halt_on_error=1" build-tsan/tests/tembrio_testy --gtest_filter="$filtr_sanitizerow" --gtest_brief=1
passed=$((passed + 1))

echo "== Fuzzing parserów (${czas_fuzz} s na cel) =="
shopt -s nullglob
cele=(tests/fuzz/*.cpp)
if [ ${#cele[@]} -gt 0 ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTEMBRIO_FUZZ=ON \
    -DTEMBRIO_TESTY=ON -DTEMBRIO_POMIARY=OFF >/dev/null
  cmake --build build-fuzz -j"$jobs" --target $(for c in "${cele[@]}"; do basename "$c" .cpp; done)
  for cel in "${cele[@]}"; do
    nazwa=$(basename "$cel" .cpp)
    korpus="build-fuzz/korpus-$nazwa"
    mkdir -p "$korpus"
    if [ -d "tests/fuzz/korpus/$nazwa" ]; then cp -n tests/fuzz/korpus/"$nazwa"/* "$korpus"/ 2>/dev/null || true; fi
    echo "-- $nazwa"
    "build-fuzz/tests/$nazwa" -max_total_time="$czas_fuzz" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      "$korpus" 2>&1 | tail -n 6
    passed=$((passed + 1))
  done
fi

echo "razem: $passed passed, 0 failed"
