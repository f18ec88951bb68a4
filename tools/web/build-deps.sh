#!/bin/bash
# Build the libraries the web build links (SDL2, zlib, GoogleTest; all
# static WebAssembly) from Debian's own source packages with Debian's
# emscripten, into a prefix cached under /var/tmp and keyed by the source
# versions, the compiler and this recipe.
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
apt_src=$source_root/tools/windows/apt-src.sh
# emcc's optimiser is a node program that needs Debian's acorn module.
export NODE_PATH=/usr/share/nodejs

# One build at a time per cache: checkouts and CI runs side by side share
# it, and two fetching the same lists or building the same prefix at once
# would spoil both. Held until this script ends.
mkdir -p "$cache"
exec 9>"$cache/platform-emscripten-deps.lock"
if ! flock -n 9; then
  echo "build-deps: waiting for another build's use of $cache" >&2
  flock 9
fi

"$apt_src" "$state" update
mkdir -p "$sources"
sdl2=$("$apt_src" "$state" fetch libsdl2 "$sources")
zlib=$("$apt_src" "$state" fetch zlib "$sources")
gtest=$("$apt_src" "$state" fetch googletest "$sources")
glm=$(dpkg-query -W -f='${Version}' libglm-dev)
stb=$(dpkg-query -W -f='${Version}' libstb-dev)
emscripten=$(dpkg-query -W -f='${Version}' emscripten)

recipe=$(sha256sum < "$0" | cut -c1-12)
key="sdl2_${sdl2}-zlib_${zlib}-gtest_${gtest}-glm_${glm}-stb_${stb}-emscripten_${emscripten}-recipe_${recipe}"
key=${key//:/_}
prefix=$cache/platform-emscripten-deps-$key
# Prefixes of other versions or recipes: branches and checkouts side by side
# on one machine each use their own, so one is only removed once nothing has
# used it for two weeks (a use touches its .complete).
forget_unused() {
  local old
  for old in "$cache"/platform-emscripten-deps-*; do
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
echo "build-deps: building the web libraries from Debian's sources into $prefix (once per version;" \
  "about 3 to 5 minutes, SDL2 most of it)" >&2

work=$(mktemp -d "$cache/platform-emscripten-deps-build.XXXXXX")
# Installed in place (pkg-config and CMake files record the prefix); it
# counts as built only once .complete is written last.
trap 'rm -rf --one-file-system "$work"; [ -f "$prefix/.complete" ] || rm -rf --one-file-system "$prefix"' EXIT
rm -rf --one-file-system "$prefix"; mkdir -p "$prefix"

# Runs a step with its output in a log of its own; only when it fails is the
# end of the log shown (emcmake and SDL's configure say a lot on the way).
quietly() {
  local log=$1; shift
  if ! "$@" >"$log" 2>&1; then
    echo "build-deps: failed: $*" >&2
    tail -n 40 "$log" >&2
    return 1
  fi
}

# Unpacked with dpkg-source (Debian's patches applied) when the Debian
# tarball came; the upstream tarball alone otherwise.
unpack() {
  local package=$1 version=$2 into=$work/$1
  local folder=$sources/$package-$version
  if ls "$folder"/*.debian.tar.* >/dev/null 2>&1 || ls "$folder"/*.diff.gz >/dev/null 2>&1; then
    quietly "$work/$package-unpack.log" dpkg-source --no-check -x "$folder"/*.dsc "$into" || return 1
  else
    mkdir -p "$into" && tar -xf "$folder"/${package}_*.orig.tar.* -C "$into" --strip-components=1 || return 1
  fi
  echo "$into"
}

cmake_build() {
  local src=$1 name; shift
  name=$(basename "$src")
  quietly "$work/$name-configure.log" emcmake cmake -S "$src" -B "$src/build-web" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@"
  quietly "$work/$name-build.log" cmake --build "$src/build-web" -j "$jobs"
  quietly "$work/$name-install.log" cmake --install "$src/build-web"
}

# Each library says when it starts and how long it took: SDL2 alone takes
# minutes, and a build that prints nothing looks like one that hangs.
timed() {
  local name=$1 start=$SECONDS; shift
  echo "build-deps: $name: building" >&2
  "$@"
  echo "build-deps: $name: built in $((SECONDS - start)) s" >&2
}

# The library's own sources into a static library (what its configure would
# find out is that emcc has unistd.h and stdarg.h): the CMake script wants
# the win32/ folder that Debian's tarball lacks.
compile_zlib() {
  cd "$1" && for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
      inftrees trees uncompr zutil; do echo "$c.c"; done |
    xargs -P "$jobs" -I{} emcc -O2 -DHAVE_UNISTD_H -DHAVE_STDARG_H -c {} && emar rcs libz.a ./*.o
}
build_zlib() {
  local src; src=$(unpack zlib "$zlib")
  (quietly "$work/zlib-build.log" compile_zlib "$src")
  install -D -m 644 "$src/libz.a" "$prefix/lib/libz.a"
  install -D -m 644 -t "$prefix/include" "$src/zlib.h" "$src/zconf.h"
}

# Its configure step links a test program per check: most of the time here.
build_sdl2() {
  local src; src=$(unpack libsdl2 "$sdl2")
  cmake_build "$src" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_UNINSTALL=ON
}

build_gtest() {
  local src; src=$(unpack googletest "$gtest")
  cmake_build "$src" -DINSTALL_GTEST=ON -DBUILD_GMOCK=ON -Dgtest_disable_pthreads=ON
}

# glm and stb as the web build sees them: the host's headers and pkg-config
# files in the prefix, and stb's implementations compiled here once.
build_headers() {
  mkdir -p "$prefix/include" "$prefix/lib/pkgconfig"
  ln -s /usr/include/glm "$prefix/include/glm"
  ln -s /usr/include/stb "$prefix/include/stb"
  printf '%s\n' '#define STB_IMAGE_IMPLEMENTATION' '#include <stb_image.h>' \
    '#define STB_IMAGE_WRITE_IMPLEMENTATION' '#include <stb_image_write.h>' > "$work/stb.c"
  quietly "$work/stb-build.log" emcc -O2 -I"$prefix/include/stb" -c "$work/stb.c" -o "$work/stb.o"
  emar rcs "$prefix/lib/libstb.a" "$work/stb.o"
  cat > "$prefix/lib/pkgconfig/glm.pc" <<PC
prefix=$prefix
Name: GLM
Description: OpenGL Mathematics (headers of the host's libglm-dev)
Version: ${glm%%-*}
Cflags: -I\${prefix}/include
PC
  cat > "$prefix/lib/pkgconfig/stb.pc" <<PC
prefix=$prefix
Name: stb
Description: stb_image and stb_image_write (headers of the host's libstb-dev)
Version: ${stb%%-*}
Cflags: -I\${prefix}/include/stb
Libs: -L\${prefix}/lib -lstb
PC
}

# SDL's configure is the long part and runs alone; the rest beside it.
timed "glm and stb (headers)" build_headers
timed "zlib $zlib" build_zlib
timed "GoogleTest $gtest" build_gtest &
gtest_job=$!
timed "SDL2 $sdl2" build_sdl2
wait "$gtest_job"

touch "$prefix/.complete"
echo "build-deps: all built in $((SECONDS - all_start)) s: $prefix" >&2
forget_unused
echo "$prefix"
