#!/bin/bash
# Build the Windows libraries the cross build links (SDL2, libepoxy, zlib,
# GoogleTest; all static) from Debian's own source packages, into a prefix
# cached under /var/tmp and keyed by the source versions and this recipe.
#
#   build-deps.sh [JOBS]     prints the prefix on its last line
#
# glm and stb are header-only: the build takes them from the host's Debian
# packages (libglm-dev, libstb-dev), which are the same on every architecture.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_root=$(cd "$here/../.." && pwd)
jobs=${1:-4}
cache=${PLATFORM_WINDOWS_CACHE:-/var/tmp}
state=$cache/platform-windows-apt-state
sources=$cache/platform-windows-dep-sources
toolchain=$source_root/cmake/mingw-w64-x86_64.cmake
triple=x86_64-w64-mingw32

kind=platform-mingw64-deps
what="the Windows libraries"
estimate="about 3 to 10 minutes"
source "$source_root/tools/source-deps.sh"

sdl2=$(fetch libsdl2)
epoxy=$(fetch libepoxy)
zlib=$(fetch zlib)
gtest=$(fetch googletest)

# The header-only libraries come from the host's packages.
glm=$(dpkg-query -W -f='${Version}' libglm-dev)
stb=$(dpkg-query -W -f='${Version}' libstb-dev)

recipe=$(cat "$here/deps-recipe.sh" "$toolchain" | sha256sum | cut -c1-12)
start_prefix "sdl2_${sdl2}-epoxy_${epoxy}-zlib_${zlib}-gtest_${gtest}-glm_${glm}-stb_${stb}-recipe_${recipe}"
stage=$prefix

source "$here/deps-recipe.sh"

timed "glm and stb (headers)" build_headers
timed "zlib $zlib" build_zlib
timed "SDL2 $sdl2" build_sdl2
timed "libepoxy $epoxy" build_epoxy
timed "GoogleTest $gtest" build_gtest

finish_prefix
