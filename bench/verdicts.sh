#!/bin/bash
# The end of `make bench`: the side-by-side table's verdicts, one line per
# target (met or not, and by how much), and how many were met, so the last
# lines of a long run say how it went. Reads the table (side_by_side.sh's
# output) on stdin; its columns are found by the header's names.
#   bench/side_by_side.sh build | bench/verdicts.sh
set -euo pipefail
awk '
  function trim(s) { sub(/^ +/, "", s); sub(/ +$/, "", s); return s }
  /^measure / {
    first = index($0, "bare SDL+GL"); target = index($0, "target"); verdict = index($0, "verdict")
    next
  }
  target && verdict {
    goal = trim(substr($0, target, verdict - target))
    if (goal !~ /^<=/) next
    said = trim(substr($0, verdict))
    printf "verdict: %s (target %s): %s\n", trim(substr($0, 1, first - 1)), goal, said
    if (said ~ /^met/) met++; else if (said ~ /^NOT met/) notMet++; else other++
  }
  END {
    if (!verdict) { print "verdict: no side-by-side table with verdicts to read"; exit 1 }
    printf "verdict: %d of %d targets met", met, met + notMet + other
    if (notMet) printf ", %d not met", notMet
    if (other) printf ", %d without a figure", other
    print ""
  }'
