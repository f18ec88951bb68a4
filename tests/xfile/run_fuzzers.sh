#!/bin/bash
# make fuzz: each fuzz target for its time, its libFuzzer output kept in a
# log of its own, and one line each at the end: runs, time, crashes found.
# A crash prints the end of its log and where libFuzzer put the input.
#
#   tests/xfile/run_fuzzers.sh BUILD_DIR SECONDS -- LIBFUZZER_OPTIONS... -- TARGET CORPUS SEEDS... [-- TARGET ...]
set -uo pipefail
build=$1 seconds=$2
shift 2
[ "${1:-}" = "--" ] || { echo "run_fuzzers: usage: BUILD_DIR SECONDS -- OPTIONS... -- TARGET CORPUS SEEDS..." >&2; exit 2; }
shift
options=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do options+=("$1"); shift; done

summary=()
failed=0
while [ $# -gt 0 ]; do
  shift  # --
  target=$1 corpus=$2
  shift 2
  seeds=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do seeds+=("$1"); shift; done
  name=$(basename "$target")
  log=$build/$name.log
  mkdir -p "$corpus" "$build/$name-crashes"
  echo "fuzz: $name for $seconds s (its output in $log)"
  "$target" -max_total_time="$seconds" "${options[@]}" -artifact_prefix="$build/$name-crashes/" \
    "$corpus" "${seeds[@]}" >"$log" 2>&1
  status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  took=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)
  inputs=$(ls "$corpus" | wc -l)
  if [ "$status" -eq 0 ]; then
    summary+=("fuzz: $name: ${runs:-?} runs in ${took:-?} s, corpus $inputs inputs, crashes found: none")
  else
    failed=$((failed + 1))
    tail -40 "$log" >&2
    summary+=("fuzz: $name: FAILED (exit $status) after ${runs:-?} runs: the input is in $build/$name-crashes/, the output in $log")
  fi
done
printf '%s\n' "${summary[@]}"
[ "$failed" -eq 0 ]
