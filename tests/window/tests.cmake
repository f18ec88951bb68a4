# The single-copy lock through its own interface, on any system. Each test
# process keeps its lock file in a folder of its own ($XDG_RUNTIME_DIR,
# Windows: %LOCALAPPDATA%), so they run side by side, beside other builds'.
add_executable(instance_lock_tests ${CMAKE_CURRENT_LIST_DIR}/instance_lock_test.cpp)
target_link_libraries(instance_lock_tests PRIVATE platform_internal gl_test_support GTest::gmock)
gtest_discover_tests(instance_lock_tests ${TEST_DISCOVERY})

if(WIN32)
  # Windows' own stop requests (console control events, WM_CLOSE, the end of
  # the session) in the real window, under Wine on the test run's Xvfb.
  add_executable(stop_request_tests ${CMAKE_CURRENT_LIST_DIR}/stop_requests_win32_test.cpp)
  target_link_libraries(stop_request_tests PRIVATE platform gl_test_support GTest::gtest)
  gtest_discover_tests(stop_request_tests ${TEST_DISCOVERY})
  return()
endif()

# Window, messages, input and presentation tests: a real window on SDL's
# offscreen driver (set by the test program itself), virtual game pads, and
# this program started again as a second copy for the single-copy lock and
# to see the rasteriser threads a start asks for.
add_executable(window_tests
  ${CMAKE_CURRENT_LIST_DIR}/window_test_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lifecycle_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/messages_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/input_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pacing_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/desktop_scale_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rasteriser_threads_test.cpp)
target_include_directories(window_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(window_tests PRIVATE platform_internal gl_test_support PkgConfig::SDL2 GTest::gmock GTest::gtest)
target_compile_definitions(window_tests PRIVATE BUNDLED_CHARACTER="${PROJECT_BINARY_DIR}/demo/DxChara.x")
add_dependencies(window_tests dxchara)
gtest_discover_tests(window_tests DISCOVERY_TIMEOUT 30)
