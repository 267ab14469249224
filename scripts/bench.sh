#!/usr/bin/env bash
# Builds the benchmarks (the plain build, with BRANNOC_BENCH=ON) and runs every benchmark that bench/CMakeLists.txt
# lists, under a virtual X screen with Mesa's software rasterizer, as a machine without a GPU draws, with the load
# average before and after each. The screen is wide enough for a floor's window beside the program's.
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
  echo "load average before: $(cut -d ' ' -f 1-3 /proc/loadavg)"
  # shellcheck disable=SC2086 # a listed command line splits into its words
  xvfb-run -a -s "-screen 0 3072x1024x24 -noreset" $command "$@" || status=1
  echo "load average after: $(cut -d ' ' -f 1-3 /proc/loadavg)"
done < build/bench/benchmarks.txt
exit $status
