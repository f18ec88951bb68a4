#!/bin/bash
# Runs every benchmark of the default build, then the whole-process figures,
# then the side-by-side table against the peer engine (its build needs
# -DPLATFORM_BENCH_PEER=ON, which `make bench` gives).
set -euo pipefail
cd "$(dirname "$0")/.."
# Google Benchmark warns "Library was built as DEBUG" about its own library:
# Debian builds libbenchmark without NDEBUG. It concerns the benchmark
# loop's own bookkeeping, not the code measured, which is optimised (the
# default build, RelWithDebInfo): said once here instead of once a program.
echo "note: Debian's Google Benchmark library is built without NDEBUG; its \"Library was built as DEBUG\"" \
  "warning is about that library, not about the code measured (built optimised)"
for b in build/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $b"
  "$b" 2> >(grep -v 'Library was built as DEBUG' >&2)
done
echo "== bench/first_frame.sh"
bench/first_frame.sh build
echo "== bench/measure_demo.sh"
bench/measure_demo.sh build
echo "== bench/hostile_inputs.sh"
bench/hostile_inputs.sh build
echo "== bench/stop_anytime.sh"
bench/stop_anytime.sh build
echo "== bench/side_by_side.sh"
table=$(mktemp)
trap 'rm -f "$table"' EXIT
bench/side_by_side.sh build | tee "$table"
# ---- The verdicts: each target of the table met or not, and by how much.
echo "== verdicts"
bench/verdicts.sh < "$table"
