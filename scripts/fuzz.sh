#!/usr/bin/env bash
# Runs each libFuzzer target of a build for a few seconds, several targets at once (FUZZ_JOBS, half the cores by
# default), each with its own log and crash files beside it in the build: fuzz.sh BUILD_DIR SECONDS. Then replays
# each target's corpus in two shuffled orders: a target whose run depends only on its input covers the same in both.
# Ends non-zero when a target failed or its coverage depends on the order, after printing the end of its log.
set -euo pipefail
dir=$1
secs=${2:-20}
jobs=${FUZZ_JOBS:-$((($(nproc) + 1) / 2))}
rm -f "$dir"/fuzz_*.failed

# replay_coverage TARGET SEED DIR...: the code that the inputs of the folders cover when run in an order shuffled by
# SEED, as "EDGES SITES": libFuzzer's count of edges, and the covered sites that have a source line (the run's output
# is in BUILD_DIR/TARGET.replay-SEED.log). The check compares the sites: the blocks without a line that the compiler
# adds (the sanitizers' checks among them) follow the memory's layout, which the history of allocations changes.
# Address randomisation is off for the replays, for the same reason: the same history then gives the same addresses.
replay_coverage() {
  local target=$1 seed=$2 name log
  shift 2
  name=$(basename "$target")
  log="$dir/$name.replay-$seed.log"
  setarch -R "$target" -runs=0 -shuffle=1 -seed="$seed" -print_full_coverage=1 -rss_limit_mb=2048 "$@" >"$log" 2>&1 ||
    return 0
  awk '/INITED cov:/ { for (i = 1; i < NF; ++i) if ($i == "cov:") edges = $(i + 1) }
       /^FULL COVERAGE:/ { full = 1; next }
       full && /^C/ { for (i = 2; i <= NF; ++i) if ($i != 0) sites++ }
       END { if (edges != "") print edges, sites + 0 }' "$log"
}

fuzz_one() { # target
  local target=$1 name corpus seeds first second
  name=$(basename "$target")
  corpus="$dir/fuzz-corpus/$name"
  mkdir -p "$corpus"
  seeds="tests/fuzz/seeds/${name#fuzz_}"
  [ -d "$seeds" ] || seeds=
  # shellcheck disable=SC2086 # no seeds: no argument
  if ! "$target" -max_total_time="$secs" -rss_limit_mb=2048 -artifact_prefix="$dir/$name-" "$corpus" $seeds \
    >"$dir/$name.log" 2>&1; then
    touch "$dir/$name.failed"
    echo "fuzzing $name failed"
    return
  fi
  # shellcheck disable=SC2086
  first=$(replay_coverage "$target" 1 "$corpus" $seeds)
  # shellcheck disable=SC2086
  second=$(replay_coverage "$target" 2 "$corpus" $seeds)
  # "EDGES SITES" of each order: the sites must be equal.
  if [ -z "$first" ] || [ -z "$second" ] || [ "${first#* }" != "${second#* }" ]; then
    echo "== $name: its corpus replayed in two shuffled orders covers (edges, sites) ${first:-nothing} and" \
      "${second:-nothing}; see $dir/$name.replay-1.log and .replay-2.log" >>"$dir/$name.log"
    touch "$dir/$name.failed"
    echo "fuzzing $name failed: its coverage depends on the order of its inputs (${first:-none} / ${second:-none})"
  else
    echo "fuzzed $name for ${secs}s; its corpus covers ${second#* } sites (edges ${first% *} / ${second% *})" \
      "in two shuffled orders"
  fi
}
export -f fuzz_one replay_coverage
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
