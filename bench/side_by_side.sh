#!/bin/bash
# The platform beside its peer engine and the bare stack, on one Xvfb of our
# own (Mesa's software GL here), in interleaved rounds:
#   bare     first_frame_triangle: SDL + GL, one triangle, nothing else; with
#            the rasteriser threads the platform chose, so it is the floor the
#            platform's own work stands on
#   peer     peer_irrlicht: Irrlicht 1.8 drawing the same .X file
#   platform scene_platform (the demo's loop on one model) and the demo itself
# Scenes: the bundled character playing its run set in the demo's camera, and
# Testwuson.X (3,205 vertices, 37 bones) playing its run set in that camera
# scaled to its size. Irrlicht puts every animation set of a file on one
# timeline, overlapping, so both sides load a copy of the file holding only
# the set they play.
#
# Every row is measured the same way on each side: frame time unpaced; CPU
# paced at 60 Hz, each program by the same deadline rule (the platform by its
# own pacing, the others by bench_clock.h's); process start to the first
# presented frame of the demo, of the peer and of the bare program, each
# loading what it draws (the demo and the peer the whole DxChara.x), with
# Mesa's shader cache off (cold) and with a cache of its own filled by one run
# first (warm, a user's second start); peak RSS over the same 300 unpaced
# frames of the whole DxChara.x. The X server never resets between programs
# (-noreset), as a desktop's does not: a server that resets when its last
# client leaves keeps the next one waiting for tens of milliseconds.
#
# Prints the median and the min-max over the rounds, the ratios platform/peer
# and platform/bare worked out round by round, and each row's target. The
# machine may be busy: the rounds interleave the programs so that load falls
# on all of them alike. Figures only: nothing here passes or fails.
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

source "$(dirname "$0")/scratch_xvfb.sh"
StartScratchXvfb side_by_side 1024x768x24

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

unset WAYLAND_DISPLAY SDL_VIDEODRIVER PLATFORM_TEST_SCRIPT PLATFORM_TEST_MULTISAMPLE PLATFORM_NO_PACING LP_NUM_THREADS GDK_SCALE
export XDG_RUNTIME_DIR=$work PLATFORM_TEST_LOCK_FOLDER=$work MESA_SHADER_CACHE_DISABLE=true

# Scenes: file, set (platform), first and last frame (peer), step per frame, camera, near, far.
# The demo advances 200 ticks a frame; Testwuson's camera is the demo's scaled down 400 times.
character=(character-run.x 0 0 8000 200 0 1200 -2000 0 400 0 16 5000)
wusonScene=(wuson-run.x 0 0 4640 200 0 3 -5 0 1 0 0.04 12.5)
# The whole bundled character, as the demo loads it, for the peer's start-up and memory.
wholeCharacter=(DxChara.x 0 0 8000 200 0 1200 -2000 0 400 0 16 5000)
platformArgs() { local s=("$@"); echo "${s[0]} ${s[1]} ${s[4]} ${s[*]:5}"; }
peerArgs() { local s=("$@"); echo "${s[0]} ${s[2]} ${s[3]} ${s[4]} ${s[*]:5}"; }

# The rasteriser threads the platform chooses for its window (a user's
# LP_NUM_THREADS would win; none is set here): the bare program draws with as many.
read -r _ _ _ _ _ _ _ platformThreads < <(env PLATFORM_NO_PACING=1 "$platform" $(platformArgs "${character[@]}") 1 2>/dev/null ||
  echo "first 0 frame_us 0 cpu_us 0 threads default")
bareThreads=()
[ "$platformThreads" = default ] || bareThreads=(LP_NUM_THREADS="$platformThreads")

results=$work/results.txt
: > "$results"
record() { echo "$round $1 $2 $3" >> "$results"; }  # measure program value

# Runs "$@" (printing "first NS frame_us X cpu_us Y ..."), records frame and
# CPU per frame and peak RSS under `label` for `program`.
runFrames() {
  local label=$1 program=$2; shift 2
  local first frame cpu
  /usr/bin/time -f '%M' -o rss.txt "$@" > out.txt 2>/dev/null
  [ "$program" != peer ] || grep -A1 '^Using renderer' out.txt | tail -1 | cut -d: -f1 > renderer.txt
  read -r _ first _ frame _ cpu _ < <(grep "^first " out.txt || echo "first 0 frame_us 0 cpu_us 0")
  record "frame-$label" "$program" "$frame"
  record "cpu-$label" "$program" "$cpu"
  record "rss-$label" "$program" "$(cat rss.txt)"
}

# Process start to the first presented frame, in microseconds: "$@" writes
# the moment of that frame (ns since the epoch) to stamp.txt, or prints it as
# "first NS".
firstFrame() {
  local label=$1 program=$2; shift 2
  local start stamp
  rm -f stamp.txt
  start=$(date +%s%N)
  "$@" > first-out.txt 2>/dev/null
  if [ -s stamp.txt ]; then stamp=$(cat stamp.txt); else read -r _ stamp _ < <(grep "^first " first-out.txt); fi
  record "first-$label" "$program" $(((stamp - start) / 1000))
}
printf '0 stamp %s/stamp.txt\n1 close\n' "$work" > first.script
printf '%d close\n' "$frames" > frames.script
demoFirst() { PLATFORM_TEST_SCRIPT=$work/first.script "$demo"; }
peerFirst() { PLATFORM_NO_PACING=1 "$peer" $(peerArgs "${wholeCharacter[@]}") 1; }
bareFirst() { "$bare" "$work/stamp.txt"; }
# Each program's own cache, as each program of a user's has.
warm() { local cache=$1; shift; MESA_SHADER_CACHE_DISABLE=false MESA_SHADER_CACHE_DIR=$work/cache-$cache "$@"; }
for program in demo peer bare; do warm $program ${program}First > /dev/null 2>&1; done  # a user's earlier start fills it

for round in $(seq "$rounds"); do
  # Rotate the order, so that no program always runs first or last.
  steps=(bare peerC platC peerW platW bareP peerCP platCP peerWP platWP cold warm rss msaa)
  offset=$(( (round - 1) % ${#steps[@]} ))
  for step in "${steps[@]:$offset}" "${steps[@]:0:$offset}"; do
    case $step in
      bare) runFrames clear bare env PLATFORM_NO_PACING=1 "${bareThreads[@]}" "$bare" "$work/bare-stamp.txt" "$frames" ;;
      peerC) runFrames character peer env PLATFORM_NO_PACING=1 "$peer" $(peerArgs "${character[@]}") "$frames" ;;
      platC) runFrames character platform env PLATFORM_NO_PACING=1 "$platform" $(platformArgs "${character[@]}") "$frames" ;;
      peerW) runFrames wuson peer env PLATFORM_NO_PACING=1 "$peer" $(peerArgs "${wusonScene[@]}") "$frames" ;;
      platW) runFrames wuson platform env PLATFORM_NO_PACING=1 "$platform" $(platformArgs "${wusonScene[@]}") "$frames" ;;
      bareP) runFrames paced-clear bare env "${bareThreads[@]}" "$bare" "$work/bare-stamp.txt" "$pacedFrames" ;;
      peerCP) runFrames paced-character peer "$peer" $(peerArgs "${character[@]}") "$pacedFrames" ;;
      platCP) runFrames paced-character platform "$platform" $(platformArgs "${character[@]}") "$pacedFrames" ;;
      peerWP) runFrames paced-wuson peer "$peer" $(peerArgs "${wusonScene[@]}") "$pacedFrames" ;;
      platWP) runFrames paced-wuson platform "$platform" $(platformArgs "${wusonScene[@]}") "$pacedFrames" ;;
      msaa) runFrames msaa platform env PLATFORM_NO_PACING=1 PLATFORM_TEST_MULTISAMPLE=1 "$platform" $(platformArgs "${character[@]}") "$frames" ;;
      cold)
        firstFrame cold demo demoFirst
        firstFrame cold peer peerFirst
        firstFrame cold bare bareFirst
        ;;
      warm)
        firstFrame warm demo warm demo demoFirst
        firstFrame warm peer warm peer peerFirst
        firstFrame warm bare warm bare bareFirst
        ;;
      rss)
        /usr/bin/time -f '%M' -o rss.txt env PLATFORM_NO_PACING=1 PLATFORM_TEST_SCRIPT="$work/frames.script" "$demo" > /dev/null 2>&1
        record rss demo "$(cat rss.txt)"
        /usr/bin/time -f '%M' -o rss.txt env PLATFORM_NO_PACING=1 "$peer" $(peerArgs "${wholeCharacter[@]}") "$frames" > /dev/null 2>&1
        record rss peer "$(cat rss.txt)"
        /usr/bin/time -f '%M' -o rss.txt env PLATFORM_NO_PACING=1 "${bareThreads[@]}" "$bare" "$work/bare-stamp.txt" "$frames" > /dev/null 2>&1
        record rss bare "$(cat rss.txt)"
        ;;
    esac
  done
done

echo "side by side on $(cat renderer.txt 2>/dev/null || echo "an unknown renderer"), Xvfb $DISPLAY, $rounds interleaved rounds of $frames unpaced and $pacedFrames paced frames each;"
echo "the platform chose $platformThreads rasteriser threads (LP_NUM_THREADS); the peer draws with Mesa's default."
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores. Median (min-max) over the rounds."
awk -v rounds="$rounds" '
  { v[$2, $3, $1] = $4; seen[$2, $3] = 1 }
  function sorted(list, n,   i, j, t) {
    for (i = 2; i <= n; i++) for (j = i; j > 1 && list[j - 1] > list[j]; j--) { t = list[j]; list[j] = list[j - 1]; list[j - 1] = t }
  }
  function middle(list, n) { return n % 2 ? list[(n + 1) / 2] : (list[n / 2] + list[n / 2 + 1]) / 2 }
  # median (min-max) of measure m for program p, each value times scale
  function stat(m, p, scale, format,   n, r, list) {
    if (!((m, p) in seen)) return "-"
    n = 0
    for (r = 1; r <= rounds; r++) if ((m, p, r) in v) list[++n] = v[m, p, r] * scale
    sorted(list, n)
    return sprintf(format " (" format "-" format ")", middle(list, n), list[1], list[n])
  }
  # the same of the ratio a/b, round by round (a of measure ma, program pa; b of mb, pb)
  function ratio(ma, pa, mb, pb,   n, r, list) {
    if (!((ma, pa) in seen) || !((mb, pb) in seen)) return "-"
    n = 0
    for (r = 1; r <= rounds; r++) if ((ma, pa, r) in v && (mb, pb, r) in v && v[mb, pb, r] > 0) list[++n] = v[ma, pa, r] / v[mb, pb, r]
    if (n == 0) return "-"
    sorted(list, n)
    return sprintf("%.2f (%.2f-%.2f)", middle(list, n), list[1], list[n])
  }
  # the same of the difference a - b, round by round
  function difference(ma, pa, mb, pb, scale, format,   n, r, list) {
    n = 0
    for (r = 1; r <= rounds; r++) if ((ma, pa, r) in v && (mb, pb, r) in v) list[++n] = (v[ma, pa, r] - v[mb, pb, r]) * scale
    if (n == 0) return "-"
    sorted(list, n)
    return sprintf("+" format " (" format "-" format ")", middle(list, n), list[1], list[n])
  }
  function row(name, bare, peer, platform, toPeer, toBare, target, verdict) {
    printf "%-40s %-20s %-20s %-20s %-18s %-18s %-17s %s\n", name, bare, peer, platform, toPeer, toBare, target, verdict
  }
  # Whether the median (the first number of a cell) meets "<= limit", and by how much: in % of
  # the limit for a ratio, in the unit of the cell for a difference.
  function verdict(cell, limit, unit,   value, by) {
    if (cell == "-") return "no figure"
    value = cell + 0
    by = unit == "" ? sprintf("%.0f %%", 100 * (value > limit ? value - limit : limit - value) / limit) \
                    : sprintf("%g%s", value > limit ? value - limit : limit - value, unit)
    return value <= limit ? "met, " by " to spare" : "NOT met, " by " over"
  }
  # A row of measure m: the platform as program p (scene_platform or the demo), the bare program as measure bm.
  # A row of measure m judged against the peer ("peer", target <= limit of peer) or the bare
  # program ("bare", <= limit of bare).
  function measured(name, m, p, bm, scale, format, against, limit,   toPeer, toBare) {
    toPeer = ratio(m, p, m, "peer"); toBare = ratio(m, p, bm, "bare")
    row(name, stat(bm, "bare", scale, format), stat(m, "peer", scale, format), stat(m, p, scale, format), toPeer, toBare,
        sprintf("<= %.2f of %s", limit, against), verdict(against == "peer" ? toPeer : toBare, limit, ""))
  }
  END {
    row("measure", "bare SDL+GL", "Irrlicht (peer)", "platform", "platform/peer", "platform/bare", "target", "verdict")
    ms = 0.001; pct = 60 / 10000  # CPU us per frame -> % of one core at 60 frames a second
    measured("unpaced frame, Testwuson.X, ms", "frame-wuson", "platform", "frame-clear", ms, "%.2f", "peer", 0.80)
    measured("unpaced frame, DxChara.x, ms", "frame-character", "platform", "frame-clear", ms, "%.2f", "peer", 0.80)
    measured("CPU paced at 60 Hz, Testwuson.X, % core", "cpu-paced-wuson", "platform", "cpu-paced-clear", pct, "%.1f", "peer", 0.60)
    measured("CPU paced at 60 Hz, DxChara.x, % core", "cpu-paced-character", "platform", "cpu-paced-clear", pct, "%.1f", "peer", 0.60)
    measured("first frame, warm shader cache, ms", "first-warm", "demo", "first-warm", ms, "%.0f", "peer", 1.00)
    measured("  first frame warm, against bare", "first-warm", "demo", "first-warm", ms, "%.0f", "bare", 1.10)
    measured("first frame, cold shader cache, ms", "first-cold", "demo", "first-cold", ms, "%.0f", "peer", 1.00)
    measured("  first frame cold, against bare", "first-cold", "demo", "first-cold", ms, "%.0f", "bare", 1.20)
    measured("peak RSS, MiB", "rss", "demo", "rss", 1 / 1024, "%.0f", "peer", 1.00)
    toBare = difference("rss", "demo", "rss", "bare", 1 / 1024, "%.0f")
    row("  peak RSS, against bare", stat("rss", "bare", 1 / 1024, "%.0f"), stat("rss", "peer", 1 / 1024, "%.0f"),
        stat("rss", "demo", 1 / 1024, "%.0f"), ratio("rss", "demo", "rss", "peer"), toBare, "<= bare + 15", verdict(toBare, 15, " MiB"))
    print "Platform: frames and CPU of scene_platform; first frame and RSS of the demo itself. Bare: the physical"
    print "  limit, SDL + GL presenting a cleared frame with one triangle, with the rasteriser threads the platform chose"
    print "  (its paced CPU is the least any program can spend showing 60 frames a second here)."
    print "Not a target (software GL never takes this path): the 4x multisampled path a GPU takes,"
    printf "  forced with PLATFORM_TEST_MULTISAMPLE=1, DxChara.x unpaced: %s ms a frame, %s of the peer without it.\n",
      stat("frame-msaa", "platform", ms, "%.2f"), ratio("frame-msaa", "platform", "frame-character", "peer")
  }' "$results"
