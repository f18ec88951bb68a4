#!/bin/bash
# What the bone store costs the desktop's software GL: the demo built with
# bones in a buffer texture (the desktop's store) and in a 2D texture (the
# browser's, which has no buffer textures), each drawing the same model
# unpaced, headless (SDL's offscreen driver, Mesa's llvmpipe with
# LP_NUM_THREADS=0, the rasteriser in the program's own thread, as the demo
# draws a 640x480 window). Figures only: nothing here passes or fails.
#
#   bench/bone_store.sh [ROUNDS] [MODEL.x]...
#
# Models: the bundled character, Debian's BCN_Epileptic.X (three meshes, 54
# bones) made a demo model by the model tool when `make tool` built it, and
# any DxChara.x given. Per model and store: the milliseconds of frames 100 to
# 1100, in alternating rounds (median, min, max); with CALLGRIND=1 also the
# instructions of a frame under callgrind (frames 50 to 250), which the
# machine's load does not change.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-6}
shift || true
stores=(buffer 2d)
frames=1000
work=$(mktemp -d /tmp/character-demo-bone-store.XXXXXX)
trap 'rm -rf --one-file-system "$work"' EXIT

for store in "${stores[@]}"; do
  cmake -S "$top" -B "$top/build-bone-store-$store" -DCMAKE_BUILD_TYPE=Release -DPLATFORM_TESTS=OFF \
    -DPLATFORM_BENCHMARKS=OFF -DPLATFORM_BONE_STORE="$store" >/dev/null
  cmake --build "$top/build-bone-store-$store" --target character-demo dxchara -j "${JOBS:-4}" >/dev/null
done

models=()
add_model() {  # $1: label, $2: a DxChara.x
  mkdir -p "$work/$1"
  cp "$2" "$work/$1/DxChara.x"
  # Its textures, beside it.
  find "$(dirname "$2")" -maxdepth 1 -type f ! -name '*.x' ! -name '*.X' -exec cp {} "$work/$1/" \;
  models+=("$1")
}
add_model bundled "$top/build-bone-store-buffer/demo/DxChara.x"
tool=$top/build/tools/character-model/character-model
epileptic=/usr/share/assimp/models/X/BCN_Epileptic.X
mkdir -p "$work/import"
if [ -x "$tool" ] && [ -f "$epileptic" ] &&
  "$tool" import "$epileptic" "$work/import/DxChara.x" --moving 0 --standing 0 >/dev/null 2>&1; then
  add_model BCN_Epileptic "$work/import/DxChara.x"
else
  echo "(no BCN_Epileptic.X: it needs assimp-testmodels and the model tool, make tool)"
fi
n=0
for given in "$@"; do
  n=$((n + 1))
  add_model "given$n-$(basename "$(dirname "$(realpath "$given")")")" "$given"
done

# run STORE MODEL FIRST LAST: runs the demo to frame LAST + 1 with stamps at
# FIRST and LAST, each run with a runtime folder (and single-copy lock) of its own.
run() {
  local dir=$work/$2 runtime
  runtime=$(mktemp -d "$work/runtime.XXXXXX")
  printf '%d stamp %s/first.txt\n%d stamp %s/last.txt\n%d close\n' "$3" "$dir" "$4" "$dir" $(($4 + 1)) > "$dir/script.txt"
  (cd "$dir" && env -u DISPLAY SDL_VIDEODRIVER=offscreen XDG_RUNTIME_DIR="$runtime" PLATFORM_TEST_LOCK_FOLDER="$runtime" PLATFORM_NO_PACING=1 \
    LP_NUM_THREADS=0 MESA_SHADER_CACHE_DISABLE=true PLATFORM_TEST_SCRIPT="$dir/script.txt" \
    ${WRAP:-} "$top/build-bone-store-$1/demo/character-demo" >/dev/null 2>"$dir/stderr.txt")
}

echo "== unpaced frames $frames at a time, $rounds alternating rounds, ms a frame"
for round in $(seq "$rounds"); do
  for model in "${models[@]}"; do
    for store in "${stores[@]}"; do
      run "$store" "$model" 100 $((100 + frames))
      echo "$model $store $(( ($(cat "$work/$model/last.txt") - $(cat "$work/$model/first.txt")) / frames ))"
    done
  done
done > "$work/times.txt"
for model in "${models[@]}"; do
  for store in "${stores[@]}"; do
    awk -v m="$model" -v s="$store" '$1 == m && $2 == s { print $3 }' "$work/times.txt" | sort -n |
      awk -v m="$model" -v s="$store" '{ v[NR] = $1 } END {
        printf "  %-22s %-7s median %.3f  min %.3f  max %.3f\n", m, s, v[int((NR + 1) / 2)] / 1e6, v[1] / 1e6, v[NR] / 1e6 }'
  done
done

[ "${CALLGRIND:-0}" = 1 ] || exit 0
command -v valgrind >/dev/null || { echo "(CALLGRIND=1 needs valgrind)"; exit 0; }
echo "== instructions a frame under callgrind (frames 50 to 250, every thread)"
instructions() {  # STORE MODEL FRAMES: the whole run's instructions
  WRAP="valgrind --tool=callgrind --callgrind-out-file=$work/$2/$1-$3.out" run "$1" "$2" 1 "$3"
  awk '/^(summary|totals):/ { print $2; exit }' "$work/$2/$1-$3.out"
}
for model in "${models[@]}"; do
  for store in "${stores[@]}"; do
    short=$(instructions "$store" "$model" 50)
    long=$(instructions "$store" "$model" 250)
    printf '  %-22s %-7s %6.2f million\n' "$model" "$store" "$(awk -v a="$short" -v b="$long" 'BEGIN { print (b - a) / 200 / 1e6 }')"
  done
done
