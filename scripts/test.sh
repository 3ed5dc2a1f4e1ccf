#!/usr/bin/env bash
# Installs everything, builds Quorvex and runs every test: the whole suite, the unit tests
# again under AddressSanitizer and UndefinedBehaviorSanitizer, then each fuzz target for a
# bounded time (QV_FUZZ_SECONDS, default 30). The packages (and the browser test's node packages)
# are installed first; every test and fuzz run then happens in a network namespace with only the
# loopback interface (scripts/offline.sh), so nothing can reach beyond this machine; the test
# network_isolation_test fails if that guard is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
# ccache keys on paths relative to the checkout, so a fresh clone anywhere reuses the cache.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
./scripts/install-deps.sh
start=$(date +%s)
stamp() { echo "== $1 ($(( $(date +%s) - start )) s)"; }

stamp "build"
./scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
stamp "tests"
(cd build && ../scripts/offline.sh ctest --output-on-failure -j2 --timeout 900)

stamp "sanitizer build"
./scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON -DQV_APP=OFF -DQV_BENCH=OFF
stamp "sanitizer tests"
(cd build-asan && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ../scripts/offline.sh ctest -L unit --output-on-failure -j2 --timeout 900)

stamp "fuzz build"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQV_FUZZ=ON -DQV_TESTS=OFF -DQV_APP=OFF -DQV_BENCH=OFF >/dev/null
cmake --build build-fuzz --target qv_fuzzers -- -j"$(nproc)"
stamp "fuzzing"
./scripts/offline.sh ./scripts/run-fuzzers.sh build-fuzz "${QV_FUZZ_SECONDS:-30}"
stamp "all tests passed"
