#!/bin/bash
# The side-by-side table's targets as verdicts: for each row whose target
# column holds one ("<= 0.80 of peer", "<= 1.10 of bare", "<= bare + 15"),
# whether the median met it and by how much. Reads the table (side_by_side.sh's
# output) on stdin; the columns are found by the header's names.
#   bench/side_by_side.sh build | bench/verdicts.sh
set -euo pipefail
awk '
  function trim(s) { sub(/^ +/, "", s); sub(/ +$/, "", s); return s }
  function column(line, at, next_at) { return trim(next_at ? substr(line, at, next_at - at) : substr(line, at)) }
  # The median: the first number of "0.73 (0.70-0.75)" or "+12 (10-14)".
  function median(cell) { return match(cell, /^[+-]?[0-9.]+/) ? substr(cell, RSTART, RLENGTH) + 0 : "" }
  # value: the median; shown: how it reads; unit: "" for a ratio (the margin in %), else the margin unit
  function verdict(name, value, shown, limit, what, unit) {
    if (value == "") { printf "verdict: %s: no figure (target %s)\n", name, what; missing++; return }
    if (value <= limit) { printf "verdict: %s: met, %s, target %s (%s to spare)\n", name, shown, what, spare(limit - value, limit, unit); met++ }
    else { printf "verdict: %s: NOT met, %s, target %s (%s over)\n", name, shown, what, spare(value - limit, limit, unit); notMet++ }
  }
  function spare(by, limit, unit) { return unit == "" ? sprintf("%.0f %%", 100 * by / limit) : sprintf("%g%s", by, unit) }
  /^measure / { first = index($0, "bare SDL+GL"); toPeer = index($0, "platform/peer"); toBare = index($0, "platform/bare"); target = index($0, "target"); next }
  toPeer && target {
    goal = column($0, target, 0)
    if (goal !~ /^<=/) next
    name = column($0, 1, first)
    if (match(goal, /^<= *[0-9.]+ of peer/)) {
      limit = substr(goal, 3) + 0
      value = median(column($0, toPeer, toBare))
      verdict(name, value, value " of the peer", limit, "<= " limit, "")
    } else if (match(goal, /^<= *[0-9.]+ of bare/)) {
      limit = substr(goal, 3) + 0
      value = median(column($0, toBare, target))
      verdict(name, value, value " of bare SDL+GL", limit, "<= " limit, "")
    } else if (match(goal, /^<= *bare *\+ *[0-9.]+/)) {
      limit = goal; sub(/^<= *bare *\+ */, "", limit); limit += 0
      value = median(column($0, toBare, target))
      verdict(name, value, "bare SDL+GL + " value " MiB", limit, "<= bare + " limit " MiB", " MiB")
    } else {
      printf "verdict: %s: target \"%s\" not understood\n", name, goal; missing++
    }
  }
  END {
    if (!toPeer) { print "verdict: no side-by-side table to judge"; exit 1 }
    printf "verdict: %d of %d targets met", met, met + notMet + missing
    if (notMet) printf ", %d not met", notMet
    if (missing) printf ", %d without a figure", missing
    print ""
  }'
