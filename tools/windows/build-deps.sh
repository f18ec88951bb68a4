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

# One build at a time per cache: checkouts and CI runs side by side share
# it, and two fetching the same lists or building the same prefix at once
# would spoil both. Held until this script ends.
mkdir -p "$cache"
exec 9>"$cache/platform-mingw64-deps.lock"
if ! flock -n 9; then
  echo "build-deps: waiting for another build's use of $cache" >&2
  flock 9
fi

"$here/apt-src.sh" "$state" update
mkdir -p "$sources"

sdl2=$("$here/apt-src.sh" "$state" fetch libsdl2 "$sources")
epoxy=$("$here/apt-src.sh" "$state" fetch libepoxy "$sources")
zlib=$("$here/apt-src.sh" "$state" fetch zlib "$sources")
gtest=$("$here/apt-src.sh" "$state" fetch googletest "$sources")

# The header-only libraries come from the host's packages.
glm=$(dpkg-query -W -f='${Version}' libglm-dev)
stb=$(dpkg-query -W -f='${Version}' libstb-dev)

recipe=$(cat "$here/deps-recipe.sh" "$toolchain" | sha256sum | cut -c1-12)
key="sdl2_${sdl2}-epoxy_${epoxy}-zlib_${zlib}-gtest_${gtest}-glm_${glm}-stb_${stb}-recipe_${recipe}"
key=${key//:/_}
prefix=$cache/platform-mingw64-deps-$key
# Prefixes of other versions or recipes: branches and checkouts side by side
# on one machine each use their own, so one is only removed once nothing has
# used it for two weeks (a use touches its .complete).
forget_unused() {
  local old
  for old in "$cache"/platform-mingw64-deps-*; do
    [ "$old" = "$prefix" ] || [ ! -f "$old/.complete" ] || [ -z "$(find "$old/.complete" -mtime +14)" ] ||
      rm -rf --one-file-system "$old"
  done
}
if [ -f "$prefix/.complete" ]; then
  touch "$prefix/.complete"
  echo "build-deps: cached: $prefix" >&2
  forget_unused
  echo "$prefix"; exit 0
fi
all_start=$SECONDS
echo "build-deps: building the Windows libraries from Debian's sources into $prefix (once per version;" \
  "about 3 to 10 minutes)" >&2

work=$(mktemp -d "$cache/platform-mingw64-deps-build.XXXXXX")
# Installed in place (pkg-config and CMake files record the prefix); it
# counts as built only once .complete is written last.
stage=$prefix
trap 'rm -rf --one-file-system "$work"; [ -f "$prefix/.complete" ] || rm -rf --one-file-system "$prefix"' EXIT
rm -rf --one-file-system "$prefix"; mkdir -p "$prefix"

# Each library says when it starts and how long it took: SDL2 alone takes
# minutes, and a build that prints nothing looks like one that hangs.
timed() {
  local name=$1 start=$SECONDS; shift
  echo "build-deps: $name: building" >&2
  "$@"
  echo "build-deps: $name: built in $((SECONDS - start)) s" >&2
}

source "$here/deps-recipe.sh"

timed "glm and stb (headers)" build_headers
timed "zlib $zlib" build_zlib
timed "SDL2 $sdl2" build_sdl2
timed "libepoxy $epoxy" build_epoxy
timed "GoogleTest $gtest" build_gtest

touch "$prefix/.complete"
echo "build-deps: all built in $((SECONDS - all_start)) s: $prefix" >&2
forget_unused
echo "$prefix"
