#!/bin/bash
# Build the libraries the web build links (SDL2, zlib, GoogleTest; all
# static WebAssembly) from Debian's own source packages with Debian's
# emscripten, into a prefix cached under /var/tmp and keyed by the source
# versions, the compiler and the recipe (deps-recipe.sh).
#
#   build-deps.sh [JOBS]     prints the prefix on its last line
#
# emscripten's ports would download their sources, so they are not used.
# glm and stb are header-only: the build takes them from the host's Debian
# packages (libglm-dev, libstb-dev). Debian's emscripten ships a frozen,
# prebuilt cache of its own libraries (libc, libc++, GL, html5), which is
# left as it is.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_root=$(cd "$here/../.." && pwd)
jobs=${1:-4}
cache=${PLATFORM_WEB_CACHE:-/var/tmp}
state=$cache/platform-web-apt-state
sources=$cache/platform-web-dep-sources
# emcc's optimiser is a node program that needs Debian's acorn module.
export NODE_PATH=/usr/share/nodejs

kind=platform-emscripten-deps
what="the web libraries"
estimate="about 3 to 5 minutes, SDL2 most of it"
source "$source_root/tools/source-deps.sh"

sdl2=$(fetch libsdl2)
zlib=$(fetch zlib)
gtest=$(fetch googletest)
glm=$(dpkg-query -W -f='${Version}' libglm-dev)
stb=$(dpkg-query -W -f='${Version}' libstb-dev)
emscripten=$(dpkg-query -W -f='${Version}' emscripten)

recipe=$(sha256sum < "$here/deps-recipe.sh" | cut -c1-12)
start_prefix "sdl2_${sdl2}-zlib_${zlib}-gtest_${gtest}-glm_${glm}-stb_${stb}-emscripten_${emscripten}-recipe_${recipe}"

source "$here/deps-recipe.sh"

# SDL's configure is the long part and runs alone; the rest beside it.
timed "glm and stb (headers)" build_headers
timed "zlib $zlib" build_zlib
timed "GoogleTest $gtest" build_gtest &
gtest_job=$!
timed "SDL2 $sdl2" build_sdl2
wait "$gtest_job"

finish_prefix
