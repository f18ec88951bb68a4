#!/bin/bash
# Runs every benchmark of the default build, then the whole-process figures.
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
