#!/bin/bash
# make test-stress: every suite again and again while a busy loop on each
# core competes with it, as on a shared or loaded machine. A test that fails
# only there waits on a deadline it should not have, or races with a test
# beside it: either is a bug.
#
#   tests/stress.sh LINUX_ROUNDS WINDOWS_ROUNDS [TEST_JOBS]
#
# A Linux round is the normal and the ASan+UBSan build's ctest (as `make
# test` runs them); a Windows round is tools/windows/test.sh (the Windows
# unit tests under Wine, then the package end to end). Needs the builds
# `make test-stress` makes first. Ends with "stress: N passed, N failed".
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
linux_rounds=${1:-20}
windows_rounds=${2:-10}
jobs=${3:-8}
logs=$top/build/stress
mkdir -p "$logs"

load=()
stop_load() {
  [ ${#load[@]} -eq 0 ] || kill "${load[@]}" 2>/dev/null
  wait "${load[@]}" 2>/dev/null
  load=()
}
trap stop_load EXIT
trap 'exit 130' INT TERM
for _ in $(seq "$(nproc)"); do
  sh -c 'while :; do :; done' &
  load+=($!)
done
echo "stress: $(nproc) busy loops beside the tests; logs in $logs"

passed=0
failed=0
start=$SECONDS
run() {  # label log command...
  local label=$1 log=$2 begin=$SECONDS
  shift 2
  if "$@" >"$log" 2>&1; then
    passed=$((passed + 1))
    echo "stress: $label passed ($((SECONDS - begin)) s; load $(cut -d' ' -f1 /proc/loadavg))"
  else
    failed=$((failed + 1))
    echo "stress: $label FAILED ($((SECONDS - begin)) s); $log:"
    grep -E '\*\*\*Failed|\*\*\*Timeout|FAILED|Failure' "$log" | head -20 | sed 's/^/  /'
  fi
}

for round in $(seq "$linux_rounds"); do
  run "Linux round $round/$linux_rounds, normal build" "$logs/linux-$round.log" \
    ctest --preset default -j "$jobs"
  run "Linux round $round/$linux_rounds, ASan+UBSan build" "$logs/linux-asan-$round.log" \
    ctest --preset asan -j "$jobs"
done
for round in $(seq "$windows_rounds"); do
  run "Windows round $round/$windows_rounds" "$logs/windows-$round.log" tools/windows/test.sh
done

stop_load
echo "stress: $((passed + failed)) runs in $(((SECONDS - start) / 60)) min"
echo "stress: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
