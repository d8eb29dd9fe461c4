#!/usr/bin/env bash
# Installs what is missing, builds and runs every test. Ends with ctest's summary.
#
# Two builds: the checked one (clang, Debug, AddressSanitizer + UndefinedBehaviorSanitizer,
# libFuzzer targets, warnings as errors) runs the tests; the release one (the system compiler,
# warnings as errors) proves the programs the demo runs build as shipped.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

jobs=$(nproc)

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQORVEX_WERROR=ON \
      -DQORVEX_TESTS=OFF -DQORVEX_BENCH=ON >/dev/null
cmake --build build/release -j "$jobs"

cmake -S . -B build/check -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DQORVEX_WERROR=ON -DQORVEX_SANITIZE=ON -DQORVEX_FUZZ=ON >/dev/null
cmake --build build/check -j "$jobs"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd build/check
exec ctest --output-on-failure --timeout 600 -j "$((jobs * 2))"
