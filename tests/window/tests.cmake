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
