#!/bin/bash
# Makes the desktop icons (packaging/icons/SIZE.png) from the demo's own
# first frame: the bundled character drawn by the library's renderer at 8
# times the window's size (a forced desktop scale), its head and shoulders
# cut out on a transparent background, then scaled down to each size.
# The PNGs are committed, so building needs no GL context (nor a cross build
# a way to run the program); run this again when the character changes.
# Usage: tools/make-icons.sh [build-dir]   (needs ImageMagick)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$top/build}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build/demo/DxChara.x" "$work/"
cd "$work"
printf '0 capture first.png\n1 close\n' > script.txt
unset DISPLAY
SDL_VIDEODRIVER=offscreen GDK_SCALE=8 XDG_RUNTIME_DIR="$work" PLATFORM_TEST_LOCK_FOLDER="$work" PLATFORM_NO_PACING=1 PLATFORM_TEST_SCRIPT="$work/script.txt" \
  MESA_SHADER_CACHE_DISABLE=true "$build/demo/character-demo"
# The figure's box, then a square as wide as the figure from its top: the
# head and the chest with its panel, which still read at 32 pixels.
convert first.png -fuzz 2% -trim +repage figure.png
width=$(identify -format %w figure.png)
convert figure.png -crop "${width}x${width}+0+0" +repage -fuzz 2% -transparent "rgb(128,128,128)" square.png
mkdir -p "$top/packaging/icons"
for size in 32 48 64 128 256; do
  convert square.png -filter Lanczos -resize "${size}x${size}" -strip "$top/packaging/icons/$size.png"
done
echo "wrote packaging/icons/{32,48,64,128,256}.png"
