# Sourced by build-deps.sh: how each Windows library is built into the
# prefix. The cache key hashes this file (and the toolchain file), not the
# script around it, so a change here builds the prefix anew and a change to
# the script's messages does not.
#
# In: $work (scratch folder), $sources (fetched source packages), $stage and
# $prefix (the prefix being built), $toolchain, $triple, $jobs, and the
# versions $zlib, $sdl2, $epoxy, $gtest, $glm, $stb.

# Unpack with dpkg-source (Debian's patches applied) when the Debian tarball
# came; the upstream tarball alone otherwise.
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
  cmake -S "$src" -B "$src/build-windows" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$stage" -DBUILD_SHARED_LIBS=OFF "$@" >/dev/null
  cmake --build "$src/build-windows" -j "$jobs" >/dev/null
  cmake --install "$src/build-windows" >/dev/null
}

build_zlib() {
  local src; src=$(unpack zlib "$zlib")
  # The dfsg tarball lacks the win32 makefile and the DLL's resource script:
  # compile the library's own sources into a static library.
  (cd "$src" && for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
      inftrees trees uncompr zutil; do echo "$c.c"; done |
    xargs -P "$jobs" -I{} $triple-gcc-posix -O2 -D_LARGEFILE64_SOURCE=1 -c {} &&
    $triple-ar rcs libz.a ./*.o)
  install -D -m 644 "$src/libz.a" "$stage/lib/libz.a"
  install -D -m 644 -t "$stage/include" "$src/zlib.h" "$src/zconf.h"
}

build_sdl2() {
  local src; src=$(unpack libsdl2 "$sdl2")
  cmake_build "$src" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_UNINSTALL=ON
  # SDL's file makes every program that links SDL a GUI program entered
  # through SDL's WinMain (-mwindows, -lSDL2main, -Dmain=SDL_main). Only the
  # demo is one, and says so itself; the library and the tests take SDL alone.
  sed -i -e '/^Libs:/s/ -lmingw32 -mwindows -lSDL2main -lSDL2//g' -e '/^Libs:/s/-L${libdir}/& -lSDL2/' \
    -e '/^Cflags:/s/ -Dmain=SDL_main//' "$stage/lib/pkgconfig/sdl2.pc"
}

build_epoxy() {
  local src; src=$(unpack libepoxy "$epoxy")
  cat > "$work/meson-cross.txt" <<CROSS
[binaries]
c = '$triple-gcc-posix'
cpp = '$triple-g++-posix'
ar = '$triple-ar'
strip = '$triple-strip'
windres = '$triple-windres'
pkgconfig = 'false'

[host_machine]
system = 'windows'
cpu_family = 'x86_64'
cpu = 'x86_64'
endian = 'little'
CROSS
  meson setup "$src/build-windows" "$src" --cross-file "$work/meson-cross.txt" --prefix "$stage" \
    --libdir lib --buildtype release --default-library static -Dtests=false -Ddocs=false \
    -Dglx=no -Degl=no -Dx11=false >/dev/null
  ninja -C "$src/build-windows" -j "$jobs" install >/dev/null
}

build_gtest() {
  local src; src=$(unpack googletest "$gtest")
  cmake_build "$src" -DINSTALL_GTEST=ON -DBUILD_GMOCK=ON -Dgtest_disable_pthreads=OFF
}

# glm and stb as the cross build sees them: their headers (from the host's
# libglm-dev and libstb-dev) and pkg-config files in the prefix, and stb's
# implementations, which Debian ships compiled as -lstb, compiled here once.
build_headers() {
  mkdir -p "$stage/include" "$stage/lib/pkgconfig"
  ln -s /usr/include/glm "$stage/include/glm"
  ln -s /usr/include/stb "$stage/include/stb"
  printf '%s\n' '#define STB_IMAGE_IMPLEMENTATION' '#include <stb_image.h>' \
    '#define STB_IMAGE_WRITE_IMPLEMENTATION' '#include <stb_image_write.h>' > "$work/stb.c"
  $triple-gcc-posix -O2 -I"$stage/include/stb" -c "$work/stb.c" -o "$work/stb.o"
  $triple-ar rcs "$stage/lib/libstb.a" "$work/stb.o"
  cat > "$stage/lib/pkgconfig/glm.pc" <<PC
prefix=$prefix
Name: GLM
Description: OpenGL Mathematics (headers of the host's libglm-dev)
Version: ${glm%%-*}
Cflags: -I\${prefix}/include
PC
  cat > "$stage/lib/pkgconfig/stb.pc" <<PC
prefix=$prefix
Name: stb
Description: stb_image and stb_image_write (headers of the host's libstb-dev)
Version: ${stb%%-*}
Cflags: -I\${prefix}/include/stb
Libs: -L\${prefix}/lib -lstb
PC
}

