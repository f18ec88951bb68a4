#!/bin/bash
# Runs every benchmark of the default build, then the whole-process figures,
# then the side-by-side table against the peer engine (its build needs
# -DPLATFORM_BENCH_PEER=ON, which `make bench` gives).
set -euo pipefail
cd "$(dirname "$0")/.."
for b in build/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $b"
  "$b"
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
bench/side_by_side.sh build
