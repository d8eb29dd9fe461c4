#!/usr/bin/env bash
# Installs what is missing, builds and runs every test. Ends with ctest's summary.
#
# Three builds and the packages: the checked one (clang, Debug, AddressSanitizer +
# UndefinedBehaviorSanitizer, libFuzzer targets, warnings as errors) runs the tests; the release
# one (the system compiler, warnings as errors) proves the programs build as shipped; a
# ThreadSanitizer one runs the thread tests (label tsan) first. The Debian packages are built
# from the release tree, checked with lintian, installed, exercised and removed again
# (scripts/check-packages.sh; as root, which CI is, since it installs them).
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

jobs=$(nproc)

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQORVEX_WERROR=ON \
      -DQORVEX_TESTS=OFF -DQORVEX_BENCH=ON >/dev/null
cmake --build build/release -j "$jobs"

if [ "$(id -u)" -eq 0 ]; then
  ./scripts/check-packages.sh build/release
else
  echo "Package check skipped: it installs packages, so it runs as root" \
       "(sudo ./scripts/check-packages.sh build/release)."
fi

cmake -S . -B build/check -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DQORVEX_WERROR=ON -DQORVEX_SANITIZE=ON -DQORVEX_FUZZ=ON >/dev/null
cmake --build build/check -j "$jobs"

# ThreadSanitizer cannot share a tree with AddressSanitizer: its thread tests get a tree of their
# own, built only as far as they need.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DQORVEX_WERROR=ON -DQORVEX_TSAN=ON >/dev/null
cmake --build build/tsan -j "$jobs" --target agent_tsan_tests
(cd build/tsan && TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1} ctest -L tsan --output-on-failure -j "$jobs")

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd build/check
exec ctest --output-on-failure --timeout 600 -j "$((jobs * 2))"
