#!/bin/bash
# Process start to the first presented frame: the demo with the bundled
# character beside a program that only draws one triangle on the same stack
# (first_frame_triangle). Headless (SDL's offscreen driver), median of 11
# runs each; the stamp is taken just after the first swap.
# Mesa's shader cache is off, so every run compiles its shaders (on software
# GL that is most of the difference); with --warm-cache both programs use a
# cache of their own, filled by one run first, as a user's second start would.
# Usage: bench/first_frame.sh [--warm-cache] [build-dir]
set -euo pipefail
warm=0
if [ "${1:-}" = --warm-cache ]; then warm=1; shift; fi
build=${1:-build}
demo=$(realpath "$build/demo/character-demo")
triangle=$(realpath "$build/bench/first_frame_triangle")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build/demo/DxChara.x" "$work/"
cd "$work"
unset DISPLAY WAYLAND_DISPLAY
export SDL_VIDEODRIVER=offscreen XDG_RUNTIME_DIR="$work" PLATFORM_TEST_LOCK_FOLDER="$work" MESA_SHADER_CACHE_DISABLE=true PLATFORM_NO_PACING=1
printf '0 stamp %s/stamp.txt\n1 close\n' "$work" > first.script
if [ "$warm" = 1 ]; then
  export MESA_SHADER_CACHE_DISABLE=false MESA_SHADER_CACHE_DIR="$work/shader-cache"
  PLATFORM_TEST_SCRIPT="$work/first.script" "$demo" > /dev/null
  "$triangle" "$work/stamp.txt"
fi

# Prints the median, min and max in microseconds of 11 runs of "$@".
measure() {
  for i in $(seq 11); do
    start=$(date +%s%N)
    "$@" > /dev/null
    echo $(( ($(cat stamp.txt) - start) / 1000 ))
  done | sort -n > runs.txt
  echo "$(sed -n 6p runs.txt) $(head -1 runs.txt) $(tail -1 runs.txt)"
}

read -r demoMedian demoMin demoMax < <(measure env PLATFORM_TEST_SCRIPT="$work/first.script" "$demo")
read -r triMedian triMin triMax < <(measure "$triangle" "$work/stamp.txt")
ms() { printf '%d.%d' $(($1 / 1000)) $((($1 % 1000) / 100)); }
echo "first frame, demo with DxChara.x: median $(ms "$demoMedian") ms (min $(ms "$demoMin"), max $(ms "$demoMax"))"
echo "first frame, one triangle:        median $(ms "$triMedian") ms (min $(ms "$triMin"), max $(ms "$triMax"))"
echo "ratio: $(awk -v a="$demoMedian" -v b="$triMedian" 'BEGIN { printf "%.2f", a / b }')"
