#!/usr/bin/env bash
# scripts/fuzz without a target runs every one in turn, which takes hours:
# its usage says what a run costs and how to name targets, and a run names
# its cost before it starts. Nothing here builds or fuzzes.
#   FuzzSaysWhatARunCosts.sh <scripts/fuzz>
set -euo pipefail

fuzz=$1
targets=$(find "$(dirname "$fuzz")/../fuzz/corpus" -mindepth 1 -maxdepth 1 -type d | wc -l)

fail() {
  echo "$1" >&2
  exit 1
}

status=0
usage=$("$fuzz" 2>&1) || status=$?
[ "$status" -eq 2 ] || fail "usage ended with status $status: $usage"
for expected in "all $targets targets take $targets x <seconds>" "at 300" "scripts/fuzz 600 png savedtable" \
  "targets: "; do
  [[ "$usage" == *"$expected"* ]] || fail "the usage does not say \"$expected\": $usage"
done

status=0
unknown=$("$fuzz" 5 png nosuch 2>&1) || status=$?
[ "$status" -eq 2 ] || fail "an unknown target ended with status $status: $unknown"
[[ "$unknown" == *"no target 'nosuch'"* ]] || fail "an unknown target is not named: $unknown"
