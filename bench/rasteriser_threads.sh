#!/bin/bash
# How the software rasteriser's thread count (Mesa llvmpipe's LP_NUM_THREADS)
# trades frame time against CPU for the platform's scene, at 640x480 and in a
# window twice as large (GDK_SCALE=2): the curve the library's own choice of
# threads (render/core/rasteriser_threads.h) is read from. Each count runs the
# demo's character scene (bench/scene_platform) unpaced for its frame time and
# paced at 60 Hz for its CPU, in interleaved rounds on one Xvfb of our own.
# The counts include the number of cores, Mesa's own choice, and "platform":
# the library's choice, with LP_NUM_THREADS unset.
#
# Prints the median (min-max) over the rounds. Figures only: nothing here
# passes or fails.
# Usage: bench/rasteriser_threads.sh [build-dir]   (ROUNDS=5 THREADS="0 1 2 3 4 8 <cores> platform" SCALES="1 2" by default)
set -euo pipefail
build=$(realpath "${1:-build}")
rounds=${ROUNDS:-5}
threads=${THREADS:-0 1 2 3 4 8 $(nproc) platform}
scales=${SCALES:-1 2}
frames=${FRAMES:-300}
pacedFrames=${PACED_FRAMES:-120}
platform=$build/bench/scene_platform
[ -x "$platform" ] || { echo "rasteriser_threads: $platform is not built (make bench builds it)" >&2; exit 1; }

# A screen large enough for a window three times as large.
source "$(dirname "$0")/scratch_xvfb.sh"
StartScratchXvfb rasteriser_threads 2560x1600x24
cp "$build/demo/DxChara.x" DxChara.x
unset WAYLAND_DISPLAY SDL_VIDEODRIVER PLATFORM_TEST_SCRIPT PLATFORM_TEST_MULTISAMPLE GDK_SCALE LP_NUM_THREADS
export XDG_RUNTIME_DIR=$work PLATFORM_TEST_LOCK_FOLDER=$work MESA_SHADER_CACHE_DISABLE=true

# The demo's scene: its moving animation (set 1), 200 ticks a frame, its camera.
scene=(DxChara.x 1 200 0 1200 -2000 0 400 0 16 5000)
results=$work/results.txt
: > "$results"
# Runs the scene at `count` threads and `scale`; records "round scale count frame cpu".
run() {
  local scale=$1 count=$2 frame cpu setting=()
  [ "$count" = platform ] || setting=(LP_NUM_THREADS="$count")
  [ "$scale" = 1 ] || setting+=(GDK_SCALE="$scale")
  read -r _ _ _ frame _ < <(env "${setting[@]}" PLATFORM_NO_PACING=1 "$platform" "${scene[@]}" "$frames" 2>/dev/null)
  read -r _ _ _ _ _ cpu _ < <(env "${setting[@]}" "$platform" "${scene[@]}" "$pacedFrames" 2>/dev/null)
  echo "$round $scale $count $frame $cpu" >> "$results"
}

for round in $(seq "$rounds"); do
  runs=()
  for scale in $scales; do for count in $threads; do runs+=("$scale $count"); done; done
  offset=$(( (round - 1) % ${#runs[@]} ))  # rotate, so no count always runs first
  for r in "${runs[@]:$offset}" "${runs[@]:0:$offset}"; do run $r; done
done

echo "rasteriser threads on $(nproc) cores, $rounds interleaved rounds; load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "unpaced frame in ms and CPU paced at 60 Hz in % of one core, median (min-max) over the rounds"
awk -v threads="$threads" -v scales="$scales" '
  { frame[$2, $3] = frame[$2, $3] " " $4; cpu[$2, $3] = cpu[$2, $3] " " $5 }
  function stat(text, scale,   list, k, i, j, t) {
    k = split(text, list, " ")
    for (i = 2; i <= k; i++) for (j = i; j > 1 && list[j - 1] + 0 > list[j] + 0; j--) { t = list[j]; list[j] = list[j - 1]; list[j - 1] = t }
    return sprintf("%.2f (%.2f-%.2f)", (k % 2 ? list[(k + 1) / 2] : (list[k / 2] + list[k / 2 + 1]) / 2) * scale, list[1] * scale, list[k] * scale)
  }
  END {
    printf "%-10s %-8s %-22s %-22s\n", "window", "threads", "unpaced frame, ms", "paced CPU, % core"
    n = split(threads, counts, " ")
    k = split(scales, factors, " ")
    for (s = 1; s <= k; s++)
      for (i = 1; i <= n; i++)
        printf "%-10s %-8s %-22s %-22s\n", (640 * factors[s]) "x" (480 * factors[s]), counts[i],
               stat(frame[factors[s], counts[i]], 0.001), stat(cpu[factors[s], counts[i]], 0.006)
  }' "$results"
