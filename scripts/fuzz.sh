#!/usr/bin/env bash
# fuzz.sh BUILD_DIR SECONDS ORDER_BUILD_DIR: runs each libFuzzer target of a sanitizer build for a few seconds,
# several targets at once (FUZZ_JOBS, half the cores by default), each with its own log and crash files beside it in
# the build; then checks what its grown corpus covers, twice:
# - replayed once in BUILD_DIR, it names the source lines it covers: none means that the sanitizers cannot
#   symbolize (no llvm-symbolizer), and then no report of theirs would name a line either;
# - replayed in three shuffled orders by the same target of ORDER_BUILD_DIR, a build with libFuzzer's coverage alone,
#   it covers the same number of edges in each: a target's run depends only on its input. The edges of that build
#   are the program's own branches; those of a sanitizer build also hold the sanitizers' checks, whose blocks follow
#   the memory's layout, which the history of allocations changes.
# Run from the source root (the seeds are tests/fuzz/seeds/TARGET). Ends non-zero when a target failed, a check found
# nothing to compare or the orders differ, or the build holds no target at all, after printing the end of each
# failed target's log.
set -euo pipefail
if [ $# -ne 3 ]; then
  echo "usage: fuzz.sh BUILD_DIR SECONDS ORDER_BUILD_DIR" >&2
  exit 2
fi
dir=$1
secs=$2
order_dir=$3
jobs=${FUZZ_JOBS:-$((($(nproc) + 1) / 2))}
# The shuffled orders of the order check: libFuzzer's seeds of its shuffle, far apart. Its generator (minstd_rand)
# gives nearly the same first draws for small seeds, so that the orders of seeds 1, 2 and 3 begin with the same inputs.
order_seeds="31415926 1000003 7777777"
rm -f "$dir"/fuzz_*.failed

# replay TARGET LOG ARGUMENT...: the target run once over the inputs that libFuzzer's arguments give (folders, or a
# list), under no address randomisation (the same history of allocations then gives the same addresses). Ends
# non-zero when the target does.
replay() {
  local target=$1 log=$2
  shift 2
  setarch -R "$target" -runs=0 -rss_limit_mb=2048 "$@" >"$log" 2>&1
}

# covered_sites LOG: the covered sites that have a source line in a replay's full coverage, or nothing when the log
# has no coverage line at all.
covered_sites() {
  awk '/^FULL COVERAGE:/ { full = 1; next }
       full && /^C/ { for (i = 2; i <= NF; ++i) if ($i != 0) sites++ }
       END { if (full) print sites + 0 }' "$1"
}

# edges LOG: libFuzzer's count of the edges that a replay covered (nothing when it printed none).
edges() {
  awk '/INITED cov:/ { for (i = 1; i < NF; ++i) if ($i == "cov:") print $(i + 1) }' "$1" | tail -1
}

# fail NAME MESSAGE...: marks the target failed, with the message (its words joined by spaces) at the end of its log
# and on the output.
fail() {
  local name=$1
  shift
  echo "== $name: $*" >>"$dir/$name.log"
  touch "$dir/$name.failed"
  echo "fuzzing $name failed: $*"
}

fuzz_one() { # target
  local target=$1 name corpus seeds log sites ordered inputs seed count first="" counts="" same=1
  name=$(basename "$target")
  corpus="$dir/fuzz-corpus/$name"
  mkdir -p "$corpus"
  seeds="tests/fuzz/seeds/${name#fuzz_}"
  [ -d "$seeds" ] || seeds=
  # shellcheck disable=SC2086 # no seeds: no argument
  if ! "$target" -max_total_time="$secs" -rss_limit_mb=2048 -artifact_prefix="$dir/$name-" "$corpus" $seeds \
    >"$dir/$name.log" 2>&1; then
    fail "$name" "see $dir/$name.log"
    return
  fi

  log="$dir/$name.sites.log"
  # shellcheck disable=SC2086
  if ! replay "$target" "$log" -print_full_coverage=1 "$corpus" $seeds; then
    fail "$name" "its corpus does not replay (see $log)"
    return
  fi
  sites=$(covered_sites "$log")
  if [ -z "$sites" ]; then
    fail "$name" "its replay printed no coverage line (see $log)"
    return
  elif [ "$sites" = 0 ]; then
    fail "$name" "its replay names no covered source line: is llvm-symbolizer installed" \
      "(scripts/install-deps.sh)? See $log"
    return
  fi

  ordered="$order_dir/tests/$name"
  if [ ! -x "$ordered" ]; then
    fail "$name" "$order_dir has no $name to replay its corpus in shuffled orders"
    return
  fi
  # The inputs listed by name, which libFuzzer then shuffles: read from the folders, they would come in the order of
  # the folders' entries, which follows the file system, and a seed would give another order on another machine.
  inputs="$dir/$name.inputs"
  # shellcheck disable=SC2086
  find "$corpus" $seeds -type f | LC_ALL=C sort | paste -sd, - | tr -d '\n' >"$inputs"
  for seed in $order_seeds; do
    log="$dir/$name.order-$seed.log"
    # -prefer_small=0: libFuzzer's shuffle otherwise keeps the inputs sorted by size, and shuffles only those of
    # one size.
    if ! replay "$ordered" "$log" -shuffle=1 -prefer_small=0 -seed="$seed" -seed_inputs=@"$inputs"; then
      fail "$name" "its corpus does not replay in $order_dir (see $log)"
      return
    fi
    count=$(edges "$log")
    if [ -z "$count" ]; then
      fail "$name" "its replay in $order_dir gives no edge count (see $log)"
      return
    fi
    counts="$counts${counts:+ / }$count"
    first=${first:-$count}
    [ "$count" = "$first" ] || same=0
  done
  if [ "$same" = 0 ]; then
    fail "$name" "its coverage depends on the order of its inputs: edges $counts in $order_dir's orders" \
      "(see $dir/$name.order-*.log)"
    return
  fi
  echo "fuzzed $name for ${secs}s; its corpus covers $sites sites, and $first edges in each of three shuffled" \
    "orders of $order_dir"
}
export -f fuzz_one replay covered_sites edges fail
export dir secs order_dir order_seeds

targets=$(find "$dir/tests" -maxdepth 1 -name 'fuzz_*' -type f -executable 2>/dev/null | sort)
if [ -z "$targets" ]; then
  echo "fuzz.sh: no fuzz target in $dir/tests (a build with -DBRANNOC_FUZZ=ON has them)"
  exit 1
fi
xargs -r -P "$jobs" -I{} bash -c 'fuzz_one "$1"' _ {} <<<"$targets"
status=0
for marker in "$dir"/fuzz_*.failed; do
  [ -e "$marker" ] || continue
  name=$(basename "$marker" .failed)
  echo "== $name: end of $dir/$name.log"
  tail -50 "$dir/$name.log"
  status=1
done
exit $status
