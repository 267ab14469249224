#!/usr/bin/env bash
# Builds the project twice (plain, and with address and undefined-behaviour sanitizers plus
# the fuzz targets) and runs every test under a virtual X screen. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

JOBS=$(nproc)
export ALSOFT_DRIVERS=null
export BRANNOC_NONINTERACTIVE=1

# A test that fails is run once more before the run counts it failed: on a heavily loaded machine a renderer's
# start in a test fixture now and then fails (the cause is not found yet); a fault that repeats still fails.
run_tests() { # build dir, then ctest's own arguments
  local dir=$1
  shift
  xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir "$dir" --output-on-failure -j "$JOBS" --timeout 600 --repeat until-pass:2 "$@"
}

# The benchmarks are built here (scripts/bench.sh runs them), never timed.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRANNOC_TESTS=ON -DBRANNOC_BENCH=ON
cmake --build build -j "$JOBS"
run_tests build

if [ "${BRANNOC_SKIP_SANITIZE:-0}" != 1 ]; then
  CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DBRANNOC_SANITIZE=ON -DBRANNOC_FUZZ=ON
  cmake --build build-asan -j "$JOBS"
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  # The end-to-end plays run in the plain build only.
  run_tests build-asan -LE e2e
  bash scripts/fuzz.sh build-asan 20
fi
echo "all tests passed"
