# Sourced by build-deps.sh: how each web library is built into the prefix.
# The cache key hashes this file, not the script around it, so a change
# here builds the prefix anew and a change to the script's messages does
# not.
#
# In: $work (scratch folder), $sources (fetched source packages), $prefix
# (the prefix being built), $jobs, and the versions $zlib, $sdl2, $gtest,
# $glm, $stb.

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
