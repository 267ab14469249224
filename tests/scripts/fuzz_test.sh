#!/usr/bin/env bash
# The test of scripts/fuzz.sh: it passes on a target whose run depends only on its input, and fails where its checks
# would compare nothing (a replay that names no source line, the symbolizer hidden from it; a build without targets)
# and where the order of the inputs shows (a target that keeps a count across them). Each case runs the script for a
# second on a build folder of its own under SCRATCH, which serves as both of its builds.
# fuzz_test.sh PURE_TARGET COUNTER_TARGET SCRATCH, from the source root.
set -euo pipefail
pure=$1
counter=$2
scratch=$3
failures=0

# new_build NAME [TARGET]: an empty build folder, holding the target as its only fuzz target.
new_build() {
  rm -rf "${scratch:?}/$1"
  mkdir -p "$scratch/$1/tests"
  if [ $# -gt 1 ]; then cp "$2" "$scratch/$1/tests/fuzz_fixture"; fi
}

# expect NAME pass|fail PATTERN [VARIABLE=VALUE...]: fuzz.sh on the build NAME, with the variables set, must end as
# said and print a line that matches the pattern (an extended regular expression).
expect() {
  local name=$1 want=$2 pattern=$3 out status=0 got=fail
  shift 3
  out=$(env "$@" FUZZ_JOBS=1 bash scripts/fuzz.sh "$scratch/$name" 1 "$scratch/$name" 2>&1) || status=$?
  [ "$status" != 0 ] || got=pass
  if [ "$got" != "$want" ] || ! grep -Eq "$pattern" <<<"$out"; then
    echo "FAILED: $name: fuzz.sh should $want with a line matching /$pattern/; it ended $status, printing:"
    echo "$out"
    failures=$((failures + 1))
  else
    echo "ok: $name: $(grep -E -m1 "$pattern" <<<"$out")"
  fi
}

new_build symbolized "$pure"
expect symbolized pass "covers [1-9][0-9]* sites, and [1-9][0-9]* edges in each of three shuffled orders"

# A symbolizer path that names no file: the sanitizers then find none, as where llvm-symbolizer is not installed.
new_build no-symbolizer "$pure"
expect no-symbolizer fail \
  "fuzz_fixture failed: its replay names no covered source line: is llvm-symbolizer installed .*\\? See .*sites\\.log" \
  ASAN_SYMBOLIZER_PATH="$scratch/none/llvm-symbolizer" UBSAN_SYMBOLIZER_PATH="$scratch/none/llvm-symbolizer"

new_build no-target
expect no-target fail "no fuzz target in $scratch/no-target/tests"

# Eight inputs whose first bytes take the counting target from none to all of its steps: which of them comes first
# differs between the three shuffled orders.
new_build counter "$counter"
mkdir -p "$scratch/counter/fuzz-corpus/fuzz_fixture"
for i in 0 1 2 3 4 5 6 7; do
  printf %s "$i" >"$scratch/counter/fuzz-corpus/fuzz_fixture/step-$i" # "0" to "7": 0 to 7 modulo 8

done
expect counter fail "fuzz_fixture failed: its coverage depends on the order of its inputs: edges .* \\(see .*order-\\*\\.log\\)"

[ "$failures" = 0 ]
