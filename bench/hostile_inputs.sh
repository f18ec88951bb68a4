#!/bin/bash
# What hostile input costs the real demo: peak memory (maximum resident set
# size, GNU time's %M) and wall time of a start that loads it, draws two
# frames and closes, headless (SDL's offscreen driver on Mesa's software GL).
#   - DxChara.x a sparse 1 GiB file (it takes no disk) behind each header:
#     a text body is refused at its first zero byte, and so should every
#     other kind be refused by what it holds, not by its size
#   - a model whose materials use one, then four 8192 x 8192 PNG textures
#     (about 200 KB each, 256 MiB each once decoded)
# The first row, the bundled character, is what a start costs anyway.
# Usage: bench/hostile_inputs.sh [build-dir]
set -euo pipefail
build=${1:-build}
build_dir=$(realpath "$build")
exe=$build_dir/demo/character-demo
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
unset DISPLAY WAYLAND_DISPLAY
export SDL_VIDEODRIVER=offscreen XDG_RUNTIME_DIR="$work" PLATFORM_TEST_LOCK_FOLDER="$work" MESA_SHADER_CACHE_DISABLE=true PLATFORM_NO_PACING=1
printf '2 close\n' > close.script

# Runs the demo in folder $2 and prints "$1: peak N MiB, S s" and the first
# diagnostic it wrote.
run() {
  (cd "$2" && /usr/bin/time -f '%M %e' -o "$work/time.txt" \
    env PLATFORM_TEST_SCRIPT="$work/close.script" "$exe" 2> "$work/stderr.txt") || true
  read -r rss wall < <(tail -1 "$work/time.txt")
  printf '%-34s peak %5d MiB, %5.2f s' "$1:" $((rss / 1024)) "$wall"
  line=$(grep -m1 -v 'AttachAnimation\|FindFrame' "$work/stderr.txt" || true)
  [ -n "$line" ] && printf '   %s' "${line:0:110}"
  echo
}

mkdir bundled && cp "$build_dir/demo/DxChara.x" bundled/
run "the bundled character" bundled

for format in "txt 0032" "bin 0032" "bin 0064" "tzip0032" "bzip0032"; do
  dir=sparse-${format// /}
  mkdir "$dir"
  printf 'xof 0303%s' "$format" > "$dir/DxChara.x"
  truncate -s 1G "$dir/DxChara.x"
  run "1 GiB sparse behind '${format}'" "$dir"
done

# Four quads side by side, each with a material of its own and a texture
# named $1 .. $4.
textured_model() {
  printf 'xof 0303txt 0032\nFrame BasePoint {\n FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }\n'
  printf ' Mesh Quads {\n  16;\n'
  for q in 0 1 2 3; do
    x=$((q * 200 - 400))
    printf '  %d;0;0;, %d;400;0;, %d;400;0;, %d;0;0;%s\n' $x $x $((x + 150)) $((x + 150)) "$([ $q = 3 ] && echo ';' || echo ',')"
  done
  printf '  4;\n  4;0,1,2,3;,\n  4;4,5,6,7;,\n  4;8,9,10,11;,\n  4;12,13,14,15;;\n'
  printf '  MeshTextureCoords {\n   16;\n'
  for q in 0 1 2 3; do printf '   0;1;, 0;0;, 1;0;, 1;1;%s\n' "$([ $q = 3 ] && echo ';' || echo ',')"; done
  printf '  }\n  MeshMaterialList {\n   4;\n   4;\n   0,\n   1,\n   2,\n   3;\n'
  for t in "$@"; do
    printf '   Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { "%s"; } }\n' "$t"
  done
  printf '  }\n }\n}\n'
}
convert -size 8192x8192 xc:'rgb(200,120,60)' -depth 8 PNG24:big.png
mkdir one-texture four-textures
textured_model big.png big.png big.png big.png > one-texture/DxChara.x
ln big.png one-texture/big.png
textured_model a.png b.png c.png d.png > four-textures/DxChara.x
for t in a b c d; do ln big.png four-textures/$t.png; done
run "one 8192 x 8192 PNG texture" one-texture
run "four 8192 x 8192 PNG textures" four-textures
