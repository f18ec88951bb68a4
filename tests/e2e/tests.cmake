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
  ${CMAKE_CURRENT_LIST_DIR}/diagnostics_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/single_copy_test.cpp)
target_compile_definitions(e2e_tests PRIVATE
  DEMO_EXECUTABLE="$<TARGET_FILE:character-demo>"
  BUNDLED_CHARACTER="${PROJECT_BINARY_DIR}/demo/DxChara.x"
  E2E_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/fixtures"
  README_PATH="${PROJECT_SOURCE_DIR}/README.md")
target_link_libraries(e2e_tests PRIVATE GTest::gtest_main PkgConfig::STB X11::X11 X11::Xtst)

# In the sanitizer build the demo runs with leak checking on (support.cmake).
leak_check_gl_programs(e2e_tests E2E)
add_dependencies(e2e_tests character-demo)
gtest_discover_tests(e2e_tests PROPERTIES LABELS e2e TIMEOUT 300)
