#!/usr/bin/env bash
# Finds the fewest keys after which a program's monkey test fails, for a failure
# the books check finds only at the end: a run with fewer keys is a prefix of the
# run with more (same seed), so the first failing count is found by halving.
#   tests/monkey/first_failing_keys.sh BUILD_DIR PROGRAM SEED KEYS
# e.g. tests/monkey/first_failing_keys.sh build KVT_ACC 20261222 100000
# Prints the count and the failing test's report at that count.
set -euo pipefail
build=$1 program=$2 seed=$3 keys=$4
fails() {
  ! KVT_MONKEY_SEED=$seed KVT_MONKEY_KEYS=$1 "$build/bin/monkey_tests" --gtest_filter="*/$program" >/dev/null 2>&1
}
fails "$keys" || { echo "$program passes with seed $seed and $keys keys"; exit 1; }
good=0 bad=$keys
while (( bad - good > 1 )); do
  mid=$(( (good + bad) / 2 ))
  if fails "$mid"; then bad=$mid; else good=$mid; fi
done
echo "$program fails first after $bad keys (seed $seed)"
KVT_MONKEY_SEED=$seed KVT_MONKEY_KEYS=$bad "$build/bin/monkey_tests" --gtest_filter="*/$program" 2>&1 | grep -v '^\[' || true
