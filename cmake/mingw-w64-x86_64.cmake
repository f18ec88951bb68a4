# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (posix threads).
#
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DWINDOWS_DEPS_PREFIX=<prefix> ...
#
# WINDOWS_DEPS_PREFIX is where tools/windows/build-deps.sh installed SDL2,
# libepoxy, zlib and GoogleTest built for Windows; pkg-config and find_package
# look only there, never at the host's Linux libraries.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MINGW_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE})
if(WINDOWS_DEPS_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH ${WINDOWS_DEPS_PREFIX})
  set(ENV{PKG_CONFIG_LIBDIR} ${WINDOWS_DEPS_PREFIX}/lib/pkgconfig:${WINDOWS_DEPS_PREFIX}/share/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The libraries are static, so pkg-config must list what they need in turn.
set(PKG_CONFIG_ARGN --static)

# Programs built here for Windows (the character generator, the tests) run
# under Wine, unless the build names its own way of running them
# (tools/windows/build.sh does: its Wine prefix and wine-run.sh).
find_program(WINE_PROGRAM NAMES wine wine64)
if(WINE_PROGRAM AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${WINE_PROGRAM})
endif()
