if(WIN32)
  return()
endif()

# The package installer, as a user who may not install.
add_test(NAME install_packages.WithoutRootSaysWhatToRun
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/install_packages_test.sh ${PROJECT_SOURCE_DIR}/tools/install-packages.sh)

# Installation tests: `make install` of this build into a folder of the
# test's own, for prefixes of every kind, then what a user and another
# program's developer do with it: validate the desktop files, start the demo
# from its menu entry through GLib's launcher (gio), and
# build, run and look at a program outside the project through the CMake
# package and through pkg-config.
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate REQUIRED)
find_program(APPSTREAMCLI appstreamcli REQUIRED)
find_program(PKG_CONFIG_PROGRAM pkg-config REQUIRED)
find_program(GIO gio REQUIRED)
add_executable(install_tests ${CMAKE_CURRENT_LIST_DIR}/install_test.cpp)
# A sanitizer build's library needs its runtime in the program that links it.
if(PLATFORM_SANITIZE)
  set(OUTSIDE_FLAGS "-fsanitize=address,undefined")
endif()
target_compile_definitions(install_tests PRIVATE
  CMAKE_COMMAND="${CMAKE_COMMAND}"
  SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  BUILD_DIR="${PROJECT_BINARY_DIR}"
  CXX_COMPILER="${CMAKE_CXX_COMPILER}"
  OUTSIDE_FLAGS="${OUTSIDE_FLAGS}"
  OUTSIDE_SOURCE="${CMAKE_CURRENT_LIST_DIR}/outside"
  DESKTOP_FILE_VALIDATE="${DESKTOP_FILE_VALIDATE}"
  APPSTREAMCLI="${APPSTREAMCLI}"
  PKG_CONFIG="${PKG_CONFIG_PROGRAM}"
  GIO="${GIO}"
  TEST_TEMP="${CMAKE_BINARY_DIR}/Testing/Temporary")
target_link_libraries(install_tests PRIVATE GTest::gtest_main PkgConfig::STB)
# Everything that is installed must be built first.
add_dependencies(install_tests character-demo dxchara platform)
gtest_discover_tests(install_tests PROPERTIES LABELS install TIMEOUT 300)
