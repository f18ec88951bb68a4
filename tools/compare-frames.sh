#!/bin/bash
# Compares the frames two builds of the demo draw, pixel by pixel: a change
# meant only to make drawing cheaper must leave every one of them as it was.
# Both demos run the same script (standing, then running in all eight
# directions, frames captured along the way) on the bundled character and on
# Testwuson.X, each on the software rasteriser's direct path, on the 4x
# multisampled path a GPU takes, and in a window twice as large; headless
# (SDL's offscreen driver). Prints one line per differing frame and a total;
# exit status 0 when every frame is identical, 1 when any differs.
# Usage: tools/compare-frames.sh BEFORE-DEMO AFTER-DEMO [DxChara.x]   (needs ImageMagick)
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: tools/compare-frames.sh BEFORE-DEMO AFTER-DEMO [DxChara.x]" >&2; exit 2; }
top=$(cd "$(dirname "$0")/.." && pwd)
before=$(realpath "$1")
after=$(realpath "$2")
character=$(realpath "${3:-$top/build/demo/DxChara.x}")
wuson=/usr/share/assimp/models/X/Testwuson.X
for f in "$before" "$after" "$character"; do [ -f "$f" ] || { echo "compare-frames: $f is missing" >&2; exit 2; }; done
work=$(mktemp -d)
trap 'rm -rf --one-file-system "$work"' EXIT

# Keys held in turn, 12 frames each, a capture every 4th frame: each of the
# four directions alone, then the four diagonals, then standing again.
{
  echo "0 capture f000.png"
  frame=2
  for keys in Up Down Left Right "Up Left" "Up Right" "Down Left" "Down Right" ""; do
    for key in $keys; do echo "$frame keydown $key"; done
    for step in 0 4 8; do printf '%d capture f%03d.png\n' $((frame + step)) $((frame + step)); done
    for key in $keys; do echo "$((frame + 11)) keyup $key"; done
    frame=$((frame + 12))
  done
  echo "$frame close"
} > "$work/script.txt"

unset DISPLAY WAYLAND_DISPLAY GDK_SCALE PLATFORM_TEST_MULTISAMPLE
export SDL_VIDEODRIVER=offscreen PLATFORM_NO_PACING=1 MESA_SHADER_CACHE_DISABLE=true

differing=0
total=0
# Runs both demos in a folder of their own with `model` as DxChara.x and the
# settings given, and compares what they captured.
compareRuns() {
  local name=$1 model=$2; shift 2
  local side
  for side in before after; do
    mkdir -p "$work/$name/$side"
    cp "$model" "$work/$name/$side/DxChara.x"
    (cd "$work/$name/$side" && env XDG_RUNTIME_DIR="$work/$name/$side" PLATFORM_TEST_LOCK_FOLDER="$work/$name/$side" PLATFORM_TEST_SCRIPT="$work/script.txt" "$@" \
      "$([ $side = before ] && echo "$before" || echo "$after")" 2> stderr.txt) ||
      { echo "compare-frames: $name: the $side demo failed:" >&2; cat "$work/$name/$side/stderr.txt" >&2; exit 2; }
  done
  local png pixels
  for png in "$work/$name/before"/f*.png; do
    total=$((total + 1))
    pixels=$(compare -metric AE "$png" "$work/$name/after/$(basename "$png")" null: 2>&1 || true)
    if [ "$pixels" != 0 ]; then
      echo "$name $(basename "$png"): $pixels pixels differ"
      differing=$((differing + 1))
    fi
  done
}

compareRuns character "$character"
compareRuns character-multisampled "$character" PLATFORM_TEST_MULTISAMPLE=1
compareRuns character-2x "$character" GDK_SCALE=2
if [ -f "$wuson" ]; then
  compareRuns wuson "$wuson"
  compareRuns wuson-multisampled "$wuson" PLATFORM_TEST_MULTISAMPLE=1
fi
echo "$((total - differing)) of $total frames identical"
[ "$differing" = 0 ]
