#!/bin/bash
# Makes the README's pictures with the demo's own frame capture (the
# library's test script): the first frame, and a strip of the run; and the
# model tool's preview of the bundled character. They are
# drawn along the path a GPU takes (4x multisampled), as most users see them;
# on software GL the demo draws without anti-aliasing.
# Usage: tools/make-readme-pictures.sh [build-dir]   (needs ImageMagick)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$top/build}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build/demo/DxChara.x" "$work/"
cd "$work"
{
  echo "0 capture first.png"
  # Run to the right, half a loop (20 frames), every second frame.
  echo "2 keydown Right"
  for f in $(seq 2 2 20); do echo "$f capture run$f.png"; done
  echo "21 keyup Right"
  echo "22 close"
} > script.txt
unset DISPLAY
SDL_VIDEODRIVER=offscreen XDG_RUNTIME_DIR="$work" PLATFORM_TEST_LOCK_FOLDER="$work" PLATFORM_NO_PACING=1 PLATFORM_TEST_MULTISAMPLE=1 \
  PLATFORM_TEST_SCRIPT="$work/script.txt" \
  "$build/demo/character-demo"
cp first.png "$top/docs/first-frame.png"
frames=()
for f in $(seq 2 2 20); do
  # The character centred in a fixed box, scaled up to show the pose.
  convert "run$f.png" -fuzz 2% -trim +repage -background "rgb(128,128,128)" -gravity center -extent 96x160 \
    -scale 200% "strip$f.png"
  frames+=("strip$f.png")
done
convert "${frames[@]}" +append "$top/docs/running-strip.png"
# The model tool's preview of the bundled character, as the README's
# walk-through shows it (drawn unseen by the library, no display needed).
PLATFORM_TEST_MULTISAMPLE=1 "$build/tools/character-model/character-model" check "$work/DxChara.x" \
  --preview "$top/docs/preview.png" >/dev/null
echo "wrote docs/first-frame.png, docs/running-strip.png and docs/preview.png"
