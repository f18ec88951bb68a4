# Building for the web with Debian's emscripten (WebAssembly, WebGL 2).
#
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake -DWEB_DEPS_PREFIX=<prefix> ...
#
# WEB_DEPS_PREFIX is where tools/web/build-deps.sh installed SDL2, zlib and
# GoogleTest built for the web; pkg-config and find_package look only there
# and in emscripten's own sysroot, never at the host's libraries.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

if(WEB_DEPS_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH ${WEB_DEPS_PREFIX})
  set(ENV{PKG_CONFIG_LIBDIR} ${WEB_DEPS_PREFIX}/lib/pkgconfig:${WEB_DEPS_PREFIX}/share/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
endif()
set(PKG_CONFIG_ARGN --static)

# Programs built here (the character generator, the unit tests) run under
# node, which reads and writes the real file system for them (NODERAWFS).
# Node 20 would try fetch() on the .wasm file's path without the flag.
find_program(NODE_PROGRAM NAMES node nodejs REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${NODE_PROGRAM};--no-experimental-fetch)
