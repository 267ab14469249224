#!/usr/bin/env bash
# Builds the benchmarks (the plain build, with BRANNOC_BENCH=ON) and runs every benchmark that bench/CMakeLists.txt
# lists, under a virtual X screen with Mesa's software rasterizer, as a machine without a GPU draws.
# Arguments go to each benchmark (for example --benchmark_filter=REGEX).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/builds.sh
bash scripts/install-deps.sh --bench

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRANNOC_BENCH=ON
cmake --build build -j "$JOBS"

status=0
while read -r command; do
  [ -n "$command" ] || continue
  echo "== $command"
  # shellcheck disable=SC2086 # a listed command line splits into its words
  on_virtual_screen $command "$@" || status=1
done < build/bench/benchmarks.txt
exit $status
