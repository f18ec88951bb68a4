#!/bin/bash
# make web: build the demo as a web page with Debian's emscripten.
#
#   tools/web/build.sh [JOBS]
#
# The libraries come from Debian's sources (build-deps.sh, cached under
# /var/tmp); the bundled character is written by the generator, built for
# the web too, under node. Result: build-web/character-demo-web/, holding
# index.html, character-demo.js, character-demo.wasm and character-demo.data
# (the bundled DxChara.x), for any static web server.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
jobs=${1:-4}
build=$top/build-web
# emcc's optimiser is a node program that needs Debian's acorn module.
export NODE_PATH=/usr/share/nodejs

start=$SECONDS
prefix=$("$top/tools/web/build-deps.sh" "$jobs" | tail -1)
echo "web: dependencies ready in $((SECONDS - start)) s ($prefix)"

# A build folder configured with other libraries (their versions or recipe
# changed since) keeps their paths in its cache: it starts afresh.
fresh=()
[ "$(cat "$build/deps-prefix.txt" 2>/dev/null)" = "$prefix" ] || fresh=(--fresh)
cmake "${fresh[@]}" -S "$top" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/cmake/emscripten.cmake" \
  -DWEB_DEPS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DPLATFORM_TESTS=ON -DPLATFORM_BENCHMARKS=OFF \
  >/dev/null
echo "$prefix" > "$build/deps-prefix.txt"
cmake --build "$build" -j "$jobs"
page=$build/character-demo-web
echo "web: built $page in $((SECONDS - start)) s:"
for file in index.html character-demo.js character-demo.wasm character-demo.data; do
  printf '  %-22s %8d bytes, %8d gzipped\n' "$file" "$(stat -c %s "$page/$file")" "$(gzip -9 -c "$page/$file" | wc -c)"
done
