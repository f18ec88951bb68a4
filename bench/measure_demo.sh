#!/bin/bash
# Whole-process figures of the real demo with the bundled character, headless
# (SDL's offscreen driver on Mesa's software GL):
#   - process start to the first presented frame (median of 11 runs)
#   - CPU time used while paced at 60 Hz for 600 frames (10 s)
#   - peak memory (maximum resident set size)
# Usage: bench/measure_demo.sh [build-dir]
set -euo pipefail
build=${1:-build}
exe=$(realpath "$build/demo/character-demo")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build/demo/DxChara.x" "$work/"
cd "$work"
unset DISPLAY
export SDL_VIDEODRIVER=offscreen XDG_RUNTIME_DIR="$work" PLATFORM_TEST_LOCK_FOLDER="$work" MESA_SHADER_CACHE_DISABLE=true

printf '0 stamp %s/first.txt\n1 close\n' "$work" > first.script
first_frame() {  # $1: label; the environment says whether shaders are cached
  for i in $(seq 11); do
    start=$(date +%s%N)
    PLATFORM_TEST_SCRIPT="$work/first.script" "$exe"
    echo $(( ($(cat first.txt) - start) / 1000 ))
  done | sort -n > first-us.txt
  median=$(sed -n 6p first-us.txt)
  echo "start to first presented frame, $1: median $((median / 1000)) ms (min $(($(head -1 first-us.txt) / 1000)) ms, max $(($(tail -1 first-us.txt) / 1000)) ms, 11 runs)"
}
first_frame "shader cache off"
# A user's second start: Mesa's shader cache (in a folder of our own) is warm.
PLATFORM_TEST_SCRIPT="$work/first.script" MESA_SHADER_CACHE_DISABLE=false XDG_CACHE_HOME="$work/cache" "$exe"
MESA_SHADER_CACHE_DISABLE=false XDG_CACHE_HOME="$work/cache" first_frame "shader cache warm"

printf '600 close\n' > paced.script
/usr/bin/time -f '%e %U %S %M' -o paced.txt env PLATFORM_TEST_SCRIPT="$work/paced.script" "$exe"
read -r wall user sys rss < paced.txt
echo "600 paced frames: wall ${wall} s, CPU user ${user} s + system ${sys} s = $(awk -v u="$user" -v s="$sys" -v w="$wall" 'BEGIN { printf "%.1f", 100 * (u + s) / w }') % of one core"
echo "peak memory (max RSS): $((rss / 1024)) MiB"

# The same without a model (a grey window): what the loop, pacing and the GL
# stack cost before anything is drawn.
mkdir empty && cd empty
/usr/bin/time -f '%e %U %S %M' -o ../empty.txt env PLATFORM_TEST_SCRIPT="$work/paced.script" "$exe" 2>/dev/null
read -r wall user sys rss < ../empty.txt
echo "without a model: CPU $(awk -v u="$user" -v s="$sys" -v w="$wall" 'BEGIN { printf "%.1f", 100 * (u + s) / w }') % of one core, max RSS $((rss / 1024)) MiB"
