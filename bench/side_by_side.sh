#!/bin/bash
# The platform beside its peer engine and the bare stack, on one Xvfb of our
# own (Mesa's software GL here), in interleaved rounds:
#   bare     first_frame_triangle: SDL + GL, one triangle, nothing else
#   peer     peer_irrlicht: Irrlicht 1.8 drawing the same .X file
#   platform scene_platform (the demo's loop on one model) and the demo itself
# Scenes: the bundled character playing its run set in the demo's camera, and
# Testwuson.X (3,205 vertices, 37 bones) playing its run set in that camera
# scaled to its size. Irrlicht puts every animation set of a file on one
# timeline, overlapping, so both sides load a copy of the file holding only
# the set they play. One row more shows what the GPU's path (4x multisampled,
# forced with PLATFORM_TEST_MULTISAMPLE=1) would cost on this renderer.
#
# Prints the median and the min-max over the rounds, and the ratios
# platform/peer and platform/bare worked out round by round. The machine may
# be busy: the rounds interleave the programs so that load falls on all of
# them alike. Figures only: nothing here passes or fails.
# Usage: bench/side_by_side.sh [build-dir]   (ROUNDS=7 FRAMES=300 PACED_FRAMES=120 by default)
set -euo pipefail
build=$(realpath "${1:-build}")
rounds=${ROUNDS:-7}
frames=${FRAMES:-300}
pacedFrames=${PACED_FRAMES:-120}
demo=$build/demo/character-demo
bare=$build/bench/first_frame_triangle
peer=$build/bench/peer_irrlicht
platform=$build/bench/scene_platform
wuson=/usr/share/assimp/models/X/Testwuson.X

for program in "$demo" "$bare" "$peer" "$platform"; do
  [ -x "$program" ] || { echo "side_by_side: $program is not built (make bench builds it)" >&2; exit 1; }
done
[ -f "$wuson" ] || { echo "side_by_side: $wuson is missing (assimp-testmodels)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/side-by-side.XXXXXX")
xvfb=
cleanup() {
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT
cd "$work"

# Keeps animation set number `keep` (in file order) of a text .X file.
keepSet() {
  awk -v keep="$1" '
    /^[ \t]*AnimationSet[ \t{]/ { inset = 1; depth = 0; drop = (n++ != keep) }
    {
      if (inset) {
        line = $0; opens = gsub(/\{/, "{", line); closes = gsub(/\}/, "}", line)
        depth += opens - closes
        if (!drop) print
        if (depth <= 0 && opens + closes > 0) inset = 0
        next
      }
      print
    }' "$2" > "$3"
}
keepSet 1 "$build/demo/DxChara.x" character-run.x  # the set the demo plays while moving
keepSet 0 "$wuson" wuson-run.x                      # Wuson_Run
cp "$build/demo/DxChara.x" DxChara.x                # the demo's own file, for its start-up

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>display 2>xvfb.log &
xvfb=$!
for _ in $(seq 100); do [ -s display ] && break; sleep 0.1; done
[ -s display ] || { echo "side_by_side: Xvfb did not start" >&2; cat xvfb.log >&2; exit 1; }
export DISPLAY=:$(cat display)
unset WAYLAND_DISPLAY SDL_VIDEODRIVER PLATFORM_TEST_SCRIPT PLATFORM_TEST_MULTISAMPLE
export XDG_RUNTIME_DIR=$work PLATFORM_TEST_LOCK_FOLDER=$work MESA_SHADER_CACHE_DISABLE=true

# Scenes: file, set (platform), first and last frame (peer), step per frame, camera, near, far.
# The demo advances 200 ticks a frame; Testwuson's camera is the demo's scaled down 400 times.
character=(character-run.x 0 0 8000 200 0 1200 -2000 0 400 0 16 5000)
wusonScene=(wuson-run.x 0 0 4640 200 0 3 -5 0 1 0 0.04 12.5)
platformArgs() { local s=("$@"); echo "${s[0]} ${s[1]} ${s[4]} ${s[*]:5}"; }
peerArgs() { local s=("$@"); echo "${s[0]} ${s[2]} ${s[3]} ${s[4]} ${s[*]:5}"; }

results=$work/results.txt
: > "$results"
record() { echo "$round $1 $2 $3" >> "$results"; }  # measure program value

# Runs "$@" (printing "first NS frame_us X cpu_us Y"), records frame and CPU
# per frame and peak RSS under `label` for `program`.
runFrames() {
  local label=$1 program=$2; shift 2
  local first frame cpu
  /usr/bin/time -f '%M' -o rss.txt "$@" > out.txt 2>/dev/null
  [ "$program" != peer ] || grep -A1 '^Using renderer' out.txt | tail -1 | cut -d: -f1 > renderer.txt
  read -r _ first _ frame _ cpu < <(grep "^first " out.txt || echo "first 0 frame_us 0 cpu_us 0")
  record "frame-$label" "$program" "$frame"
  record "cpu-$label" "$program" "$cpu"
  record "rss-$label" "$program" "$(cat rss.txt)"
}

# Process start to the first presented frame, in microseconds.
firstFrame() {
  local label=$1 program=$2; shift 2
  local start
  start=$(date +%s%N)
  "$@" > /dev/null 2>&1
  record "first-$label" "$program" $((($(cat stamp.txt) - start) / 1000))
}
printf '0 stamp %s/stamp.txt\n1 close\n' "$work" > first.script
demoFirst() { PLATFORM_TEST_SCRIPT=$work/first.script "$demo"; }
bareFirst() { "$bare" "$work/stamp.txt"; }
warm() { MESA_SHADER_CACHE_DISABLE=false MESA_SHADER_CACHE_DIR=$work/shader-cache "$@"; }
warm demoFirst > /dev/null 2>&1  # a user's earlier start fills the cache
warm bareFirst

for round in $(seq "$rounds"); do
  # Rotate the order, so that no program always runs first or last.
  steps=(bare peerC platC peerW platW msaa paced peerP first)
  offset=$(( (round - 1) % ${#steps[@]} ))
  for step in "${steps[@]:$offset}" "${steps[@]:0:$offset}"; do
    case $step in
      bare) runFrames clear bare env PLATFORM_NO_PACING=1 "$bare" "$work/bare-stamp.txt" "$frames" ;;
      peerC) runFrames character peer "$peer" $(peerArgs "${character[@]}") "$frames" ;;
      platC) runFrames character platform env PLATFORM_NO_PACING=1 "$platform" $(platformArgs "${character[@]}") "$frames" ;;
      peerW) runFrames wuson peer "$peer" $(peerArgs "${wusonScene[@]}") "$frames" ;;
      platW) runFrames wuson platform env PLATFORM_NO_PACING=1 "$platform" $(platformArgs "${wusonScene[@]}") "$frames" ;;
      msaa) runFrames msaa platform env PLATFORM_NO_PACING=1 PLATFORM_TEST_MULTISAMPLE=1 "$platform" $(platformArgs "${character[@]}") "$frames" ;;
      paced) runFrames paced platform "$platform" $(platformArgs "${character[@]}") "$pacedFrames" ;;
      peerP) runFrames paced peer env PEER_PACED=1 "$peer" $(peerArgs "${character[@]}") "$pacedFrames" ;;
      first)
        firstFrame cold demo demoFirst
        firstFrame cold bare bareFirst
        firstFrame warm demo warm demoFirst
        firstFrame warm bare warm bareFirst
        /usr/bin/time -f '%M' -o rss.txt env PLATFORM_TEST_SCRIPT="$work/first.script" "$demo" > /dev/null 2>&1
        record rss-demo demo "$(cat rss.txt)"
        /usr/bin/time -f '%M' -o rss.txt "$bare" "$work/stamp.txt" > /dev/null 2>&1
        record rss-demo bare "$(cat rss.txt)"
        ;;
    esac
  done
done

echo "side by side on $(cat renderer.txt 2>/dev/null || echo "an unknown renderer"), Xvfb $DISPLAY, $rounds interleaved rounds of $frames unpaced frames each;"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores. Median (min-max) over the rounds."
awk -v rounds="$rounds" '
  { v[$2, $3, $1] = $4; seen[$2, $3] = 1 }
  function sorted(list, n,   i, j, t) {
    for (i = 2; i <= n; i++) for (j = i; j > 1 && list[j - 1] > list[j]; j--) { t = list[j]; list[j] = list[j - 1]; list[j - 1] = t }
  }
  # median (min-max) of measure m for program p, each value times scale
  function stat(m, p, scale, format,   n, r, list) {
    if (!((m, p) in seen)) return "-"
    n = 0
    for (r = 1; r <= rounds; r++) if ((m, p, r) in v) list[++n] = v[m, p, r] * scale
    sorted(list, n)
    return sprintf(format " (" format "-" format ")", (n % 2 ? list[(n + 1) / 2] : (list[n / 2] + list[n / 2 + 1]) / 2), list[1], list[n])
  }
  # the same of the ratio a/b, round by round (b of measure mb, program pb, times sb)
  function ratio(ma, pa, sa, mb, pb, sb,   n, r, list) {
    if (!((ma, pa) in seen) || !((mb, pb) in seen)) return "-"
    n = 0
    for (r = 1; r <= rounds; r++) if ((ma, pa, r) in v && (mb, pb, r) in v && v[mb, pb, r] > 0) list[++n] = v[ma, pa, r] * sa / (v[mb, pb, r] * sb)
    sorted(list, n)
    return sprintf("%.2f (%.2f-%.2f)", (n % 2 ? list[(n + 1) / 2] : (list[n / 2] + list[n / 2 + 1]) / 2), list[1], list[n])
  }
  # the same of the difference a - b, round by round
  function difference(ma, pa, mb, pb, scale, format,   n, r, list) {
    n = 0
    for (r = 1; r <= rounds; r++) if ((ma, pa, r) in v && (mb, pb, r) in v) list[++n] = (v[ma, pa, r] - v[mb, pb, r]) * scale
    if (n == 0) return "-"
    sorted(list, n)
    return sprintf("+" format " (" format "-" format ")", (n % 2 ? list[(n + 1) / 2] : (list[n / 2] + list[n / 2 + 1]) / 2), list[1], list[n])
  }
  function row(name, bare, peer, platform, toPeer, toBare, target) {
    printf "%-40s %-20s %-20s %-20s %-18s %-18s %s\n", name, bare, peer, platform, toPeer, toBare, target
  }
  END {
    row("measure", "bare SDL+GL", "Irrlicht (peer)", "platform", "platform/peer", "platform/bare", "target")
    ms = 0.001; pct = 60 / 10000  # CPU us per frame -> % of one core at 60 frames a second
    row("unpaced frame, Testwuson.X, ms", stat("frame-clear", "bare", ms, "%.2f"), stat("frame-wuson", "peer", ms, "%.2f"),
        stat("frame-wuson", "platform", ms, "%.2f"), ratio("frame-wuson", "platform", 1, "frame-wuson", "peer", 1),
        ratio("frame-wuson", "platform", 1, "frame-clear", "bare", 1), "<= 0.80 of peer")
    row("unpaced frame, DxChara.x, ms", stat("frame-clear", "bare", ms, "%.2f"), stat("frame-character", "peer", ms, "%.2f"),
        stat("frame-character", "platform", ms, "%.2f"), ratio("frame-character", "platform", 1, "frame-character", "peer", 1),
        ratio("frame-character", "platform", 1, "frame-clear", "bare", 1), "<= 0.80 of peer")
    row("  the same, 4x MSAA as on a GPU, ms", "-", "-",
        stat("frame-msaa", "platform", ms, "%.2f"), ratio("frame-msaa", "platform", 1, "frame-character", "peer", 1),
        ratio("frame-msaa", "platform", 1, "frame-clear", "bare", 1), "(PLATFORM_TEST_MULTISAMPLE=1)")
    row("CPU per unpaced frame, Testwuson.X, ms", stat("cpu-clear", "bare", ms, "%.2f"), stat("cpu-wuson", "peer", ms, "%.2f"),
        stat("cpu-wuson", "platform", ms, "%.2f"), ratio("cpu-wuson", "platform", 1, "cpu-wuson", "peer", 1),
        ratio("cpu-wuson", "platform", 1, "cpu-clear", "bare", 1), "")
    row("CPU per unpaced frame, DxChara.x, ms", stat("cpu-clear", "bare", ms, "%.2f"), stat("cpu-character", "peer", ms, "%.2f"),
        stat("cpu-character", "platform", ms, "%.2f"), ratio("cpu-character", "platform", 1, "cpu-character", "peer", 1),
        ratio("cpu-character", "platform", 1, "cpu-clear", "bare", 1), "")
    row("CPU paced at 60 Hz, DxChara.x, % core", stat("cpu-clear", "bare", pct, "%.0f") "*", stat("cpu-character", "peer", pct, "%.0f") "*",
        stat("cpu-paced", "platform", pct, "%.0f"), ratio("cpu-paced", "platform", 1, "cpu-character", "peer", 1),
        ratio("cpu-paced", "platform", 1, "cpu-clear", "bare", 1), "<= 0.80 of peer")
    row("  the same, the peer paced too, % core", "-", stat("cpu-paced", "peer", pct, "%.0f"),
        stat("cpu-paced", "platform", pct, "%.0f"), ratio("cpu-paced", "platform", 1, "cpu-paced", "peer", 1), "-", "")
    row("first frame, warm shader cache, ms", stat("first-warm", "bare", ms, "%.0f"), "-", stat("first-warm", "demo", ms, "%.0f"),
        "-", ratio("first-warm", "demo", 1, "first-warm", "bare", 1), "<= 1.10 of bare")
    row("first frame, cold shader cache, ms", stat("first-cold", "bare", ms, "%.0f"), "-", stat("first-cold", "demo", ms, "%.0f"),
        "-", ratio("first-cold", "demo", 1, "first-cold", "bare", 1), "<= 1.20 of bare")
    row("peak RSS, MiB", stat("rss-demo", "bare", 1 / 1024, "%.0f"), stat("rss-character", "peer", 1 / 1024, "%.0f"),
        stat("rss-demo", "demo", 1 / 1024, "%.0f"), ratio("rss-demo", "demo", 1, "rss-character", "peer", 1),
        difference("rss-demo", "demo", "rss-demo", "bare", 1 / 1024, "%.0f"), "<= bare + 15")
    print "* per-frame CPU of the unpaced run times 60; the row below paces the peer too (PEER_PACED=1, a deadline timer)."
    print "  Platform: frames of scene_platform; first frame and RSS: the demo itself (process start to its first"
    print "  presented frame; RSS of a one-frame run; the peer'"'"'s RSS is of its run)."
  }' "$results"
