#!/usr/bin/env bash
# Runs each libFuzzer target of a build for a few seconds, several targets at once (FUZZ_JOBS, half the cores by
# default), each with its own log and crash files beside it in the build: fuzz.sh BUILD_DIR SECONDS. Ends non-zero
# when a target failed, after printing the end of its log.
set -euo pipefail
dir=$1
secs=${2:-20}
jobs=${FUZZ_JOBS:-$((($(nproc) + 1) / 2))}
rm -f "$dir"/fuzz_*.failed

fuzz_one() { # target
  local target=$1 name corpus seeds
  name=$(basename "$target")
  corpus="$dir/fuzz-corpus/$name"
  mkdir -p "$corpus"
  seeds="tests/fuzz/seeds/${name#fuzz_}"
  [ -d "$seeds" ] || seeds=
  # shellcheck disable=SC2086 # no seeds: no argument
  if "$target" -max_total_time="$secs" -rss_limit_mb=2048 -artifact_prefix="$dir/$name-" "$corpus" $seeds \
    >"$dir/$name.log" 2>&1; then
    echo "fuzzed $name for ${secs}s"
  else
    touch "$dir/$name.failed"
    echo "fuzzing $name failed"
  fi
}
export -f fuzz_one
export dir secs

find "$dir/tests" -maxdepth 1 -name 'fuzz_*' -type f -executable | sort |
  xargs -r -P "$jobs" -I{} bash -c 'fuzz_one "$1"' _ {}
status=0
for marker in "$dir"/fuzz_*.failed; do
  [ -e "$marker" ] || continue
  name=$(basename "$marker" .failed)
  echo "== $name: end of $dir/$name.log"
  tail -50 "$dir/$name.log"
  status=1
done
exit $status
