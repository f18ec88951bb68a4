#!/bin/bash
# The web page's figures (after make web and make test-web, which installs
# puppeteer-core): what a visitor downloads, gzipped as a server sends it;
# in headless chromium on SwiftShader, the time from navigation to the first
# frame, the frame rate and the script time of a frame; and the cost of the
# main-loop choice: the page as built (Asyncify following direct calls only) beside a
# build that lets Asyncify instrument every function that might wait, in
# alternating rounds. Figures only: nothing here passes or fails.
#
#   bench/web.sh [ROUNDS]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-3}
page=$top/build-web/character-demo-web
harness=$top/build-web/web-tests
[ -d "$harness/node_modules/puppeteer-core" ] || { echo "bench/web.sh: run make test-web first (it installs puppeteer-core)" >&2; exit 1; }
cp "$top/bench/web_page.mjs" "$harness/"
export NODE_PATH=/usr/share/nodejs

# The other main-loop build, beside the page's own.
all=$top/build-web-asyncify-all
# The libraries the page was built with (tools/web/build.sh).
prefix=$(sed -n 's/^WEB_DEPS_PREFIX:[A-Z]*=//p' "$top/build-web/CMakeCache.txt")
cmake --fresh -S "$top" -B "$all" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/cmake/emscripten.cmake" -DWEB_DEPS_PREFIX="$prefix" \
  -DCMAKE_BUILD_TYPE=Release -DPLATFORM_TESTS=OFF -DPLATFORM_BENCHMARKS=OFF -DPLATFORM_WEB_ASYNCIFY=all >/dev/null
link_start=$SECONDS
cmake --build "$all" --target character-demo >/dev/null
echo "asyncify-all build: $((SECONDS - link_start)) s (compile and link)"

sizes() {
  local total=0 file gz
  for file in character-demo.js character-demo.wasm character-demo.data index.html; do
    gz=$(gzip -9 -c "$1/$file" | wc -c)
    total=$((total + gz))
    printf '  %-20s %8d bytes  %7d gzipped\n' "$file" "$(stat -c %s "$1/$file")" "$gz"
  done
  printf '  %-20s %8s        %7d gzipped (%d KB)\n' "all" "" "$total" $((total / 1024))
}
echo "== transfer, the page as built (Asyncify following direct calls only)"; sizes "$page"
echo "== transfer, Asyncify on every function that might wait"; sizes "$all/character-demo-web"

for round in $(seq "$rounds"); do
  echo "== round $round"
  printf '  as built:      '; (cd "$harness" && node web_page.mjs "$page" 600)
  printf '  asyncify all:  '; (cd "$harness" && node web_page.mjs "$all/character-demo-web" 600)
done
