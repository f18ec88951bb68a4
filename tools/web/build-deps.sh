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

"$apt_src" "$state" update
mkdir -p "$sources"

# The newest version of a source package whose .dsc and upstream tarball can
# both be fetched (a mirror's snapshot may lack files of a version it lists).
pick() {
  local package=$1 version
  for version in $("$apt_src" "$state" versions "$package"); do
    local upstream=${version#*:}; upstream=${upstream%-*}
    local folder=$sources/$package-$version
    if [ ! -f "$folder/.complete" ]; then
      rm -rf --one-file-system "$folder"; mkdir -p "$folder"
      (cd "$folder" && "$apt_src" "$state" download "$package" "$version" >/dev/null 2>&1) || true
      if ls "$folder"/*.dsc >/dev/null 2>&1 && ls "$folder"/${package}_"$upstream".orig.tar.* >/dev/null 2>&1; then
        touch "$folder/.complete"
      else
        echo "build-deps: $package $version: its files are not all on the mirror, trying an older version" >&2
        continue
      fi
    fi
    echo "$version"; return
  done
  echo "build-deps: no version of the source package $package can be fetched" >&2
  exit 1
}

sdl2=$(pick libsdl2)
zlib=$(pick zlib)
gtest=$(pick googletest)
glm=$(dpkg-query -W -f='${Version}' libglm-dev)
stb=$(dpkg-query -W -f='${Version}' libstb-dev)
emscripten=$(dpkg-query -W -f='${Version}' emscripten)

recipe=$(sha256sum < "$0" | cut -c1-12)
key="sdl2_${sdl2}-zlib_${zlib}-gtest_${gtest}-glm_${glm}-stb_${stb}-emscripten_${emscripten}-recipe_${recipe}"
key=${key//:/_}
prefix=$cache/platform-emscripten-deps-$key
if [ -f "$prefix/.complete" ]; then
  echo "build-deps: cached: $prefix" >&2
  echo "$prefix"; exit 0
fi

work=$(mktemp -d "$cache/platform-emscripten-deps-build.XXXXXX")
# Installed in place (pkg-config and CMake files record the prefix); it
# counts as built only once .complete is written last.
trap 'rm -rf --one-file-system "$work"; [ -f "$prefix/.complete" ] || rm -rf --one-file-system "$prefix"' EXIT
rm -rf --one-file-system "$prefix"; mkdir -p "$prefix"

# Unpacked with dpkg-source (Debian's patches applied) when the Debian
# tarball came; the upstream tarball alone otherwise.
unpack() {
  local package=$1 version=$2 into=$work/$1
  local folder=$sources/$package-$version
  if ls "$folder"/*.debian.tar.* >/dev/null 2>&1 || ls "$folder"/*.diff.gz >/dev/null 2>&1; then
    dpkg-source --no-check -x "$folder"/*.dsc "$into" >/dev/null
  else
    mkdir -p "$into" && tar -xf "$folder"/${package}_*.orig.tar.* -C "$into" --strip-components=1
  fi
  echo "$into"
}

cmake_build() {
  local src=$1; shift
  emcmake cmake -S "$src" -B "$src/build-web" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" >/dev/null
  cmake --build "$src/build-web" -j "$jobs" >/dev/null
  cmake --install "$src/build-web" >/dev/null
}

timed() {
  local name=$1 start=$SECONDS; shift
  "$@"
  echo "build-deps: $name built in $((SECONDS - start)) s" >&2
}

# The library's own sources into a static library (what its configure would
# find out is that emcc has unistd.h and stdarg.h): the CMake script wants
# the win32/ folder that Debian's tarball lacks.
build_zlib() {
  local src; src=$(unpack zlib "$zlib")
  (cd "$src" && for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
      inftrees trees uncompr zutil; do echo "$c.c"; done |
    xargs -P "$jobs" -I{} emcc -O2 -DHAVE_UNISTD_H -DHAVE_STDARG_H -c {} && emar rcs libz.a ./*.o)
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
  emcc -O2 -I"$prefix/include/stb" -c "$work/stb.c" -o "$work/stb.o"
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
timed glm+stb build_headers
timed zlib build_zlib
timed GoogleTest build_gtest &
gtest_job=$!
timed SDL2 build_sdl2
wait "$gtest_job"

touch "$prefix/.complete"
# Prefixes of older versions or recipes are never used again.
for old in "$cache"/platform-emscripten-deps-*; do
  [ "$old" = "$prefix" ] || [ ! -f "$old/.complete" ] || rm -rf --one-file-system "$old"
done
echo "$prefix"
