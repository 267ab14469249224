#!/usr/bin/env bash
# Builds the project (plain, and with address and undefined-behaviour sanitizers plus the fuzz targets) and runs
# every test under a virtual X screen, then the fuzz targets for a few seconds each, whose corpora a third build
# (libFuzzer's coverage alone, the fuzz targets only) replays in shuffled orders. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
source scripts/builds.sh
keep_sudo_ready

build_plain
run_ctest build "$JOBS"

if [ "${BRANNOC_SKIP_SANITIZE:-0}" != 1 ]; then
  build_sanitized
  use_sanitizer_options
  # The end-to-end plays run in the plain build only.
  status=0
  run_ctest build-asan "$JOBS" -LE e2e || status=$?
  print_leak_suppressions build-asan
  [ "$status" = 0 ] || exit "$status"
  build_fuzz_coverage
  bash scripts/fuzz.sh build-asan 20 build-fuzz
fi
echo "all tests passed"
