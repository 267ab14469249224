#!/usr/bin/env bash
# Not part of CI. Runs the tests that start a renderer or draw - every test of tests_engine_render and
# tests_platform, and the drawing suites of tests_frontend and tests_game - PASSES times over (10 by default) in
# both builds, each run at three times as many parallel jobs as cores, prints how many test runs failed and ends 0
# only when none did. Builds both builds first; the logs go to build/stress/. stress.sh [PASSES]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/builds.sh
passes=${1:-10}
jobs=$((3 * JOBS))

build_plain
build_sanitized
use_sanitizer_options

# The two selections: the renderers' and the platform's tests, and the frontend's and the game's suites that
# draw through both renderers' fixtures.
renderers() { run_ctest "$1" "$jobs" -L '^(tests_engine_render|tests_platform)$'; }
drawing() { run_ctest "$1" "$jobs" -L '^(tests_frontend|tests_game)$' -R '^(TextsGLTest|TextsDX81Test|HudPixels)\.'; }

logs=build/stress
rm -rf "$logs"
mkdir -p "$logs"
runs=0
failed=0
for pass in $(seq "$passes"); do
  for dir in build build-asan; do
    for selection in renderers drawing; do
      log="$logs/$pass-$dir-$selection.log"
      "$selection" "$dir" >"$log" 2>&1 || true
      result=$(sed -n 's/.* \([0-9][0-9]*\) tests failed out of \([0-9][0-9]*\)$/\1 \2/p' "$log")
      if [ -z "$result" ]; then
        echo "pass $pass, $dir, $selection: no result, see $log"
        failed=$((failed + 1))
        continue
      fi
      read -r bad total <<<"$result"
      runs=$((runs + total))
      failed=$((failed + bad))
      echo "pass $pass, $dir, $selection: $bad of $total failed$([ "$bad" = 0 ] || echo ", see $log")"
      [ "$bad" = 0 ] || sed -n '/The following tests FAILED/,/^Errors/p' "$log"
    done
  done
done
echo "stress: $failed of $runs test runs failed ($passes passes, $jobs jobs, load $(cut -d' ' -f1-3 /proc/loadavg))"
[ "$failed" = 0 ]
