# End-to-end tests: the real demo executable, headless (offscreen driver and
# the library's test script) and in a real X server (Xvfb). On Windows the
# packaged demo's end-to-end run is tools/windows/test.sh.
if(WIN32)
  return()
endif()
find_package(X11 REQUIRED)
add_executable(e2e_tests
  ${CMAKE_CURRENT_LIST_DIR}/demo_runner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/picture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scripted_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/desktop_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_size_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/character_run_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/diagnostics_test.cpp)
target_compile_definitions(e2e_tests PRIVATE
  DEMO_EXECUTABLE="$<TARGET_FILE:character-demo>"
  BUNDLED_CHARACTER="${PROJECT_BINARY_DIR}/demo/DxChara.x"
  E2E_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/fixtures"
  README_PATH="${PROJECT_SOURCE_DIR}/README.md")
target_link_libraries(e2e_tests PRIVATE GTest::gtest_main PkgConfig::STB X11::X11 X11::Xtst)

# In the sanitizer build the demo runs with leak checking on. The GL driver is
# unloaded when the program ends, so its allocations would be reported as
# leaks of a module that is gone (no name to suppress); preloading it with the
# sanitizer runtime keeps it mapped, and one narrow suppression covers it.
# D-Bus, which SDL opens and never shuts down, is preloaded too, so its one
# leak is reported with its name.
if(PLATFORM_SANITIZE)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                  OUTPUT_VARIABLE E2E_ASAN_RUNTIME OUTPUT_STRIP_TRAILING_WHITESPACE)
  find_file(E2E_SWRAST swrast_dri.so PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/dri /usr/lib/dri NO_DEFAULT_PATH)
  find_file(E2E_EGL_MESA libEGL_mesa.so.0 PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE} /usr/lib NO_DEFAULT_PATH)
  find_file(E2E_GLX_MESA libGLX_mesa.so.0 PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE} /usr/lib NO_DEFAULT_PATH)
  find_file(E2E_DBUS libdbus-1.so.3 PATHS /lib/${CMAKE_LIBRARY_ARCHITECTURE} /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE} NO_DEFAULT_PATH)
  if(E2E_SWRAST AND E2E_EGL_MESA AND E2E_GLX_MESA AND E2E_DBUS AND EXISTS "${E2E_ASAN_RUNTIME}")
    target_compile_definitions(e2e_tests PRIVATE
      E2E_PRELOAD="${E2E_ASAN_RUNTIME} ${E2E_SWRAST} ${E2E_EGL_MESA} ${E2E_GLX_MESA} ${E2E_DBUS}"
      E2E_LEAK_SUPPRESSIONS="${CMAKE_CURRENT_LIST_DIR}/driver_leaks.supp")
  else()
    message(WARNING "end-to-end runs without leak checking: the GL driver to preload was not found")
  endif()
endif()
add_dependencies(e2e_tests character-demo)
gtest_discover_tests(e2e_tests PROPERTIES LABELS e2e TIMEOUT 300)
