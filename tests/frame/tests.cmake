# The frame loop's promise: no heap allocation per frame (a counting
# operator new in a program of its own). On Windows in a real window (it
# has no offscreen driver), under Wine on the test run's Xvfb, each test
# process with its own %LOCALAPPDATA%.
add_executable(frame_tests
  ${CMAKE_CURRENT_LIST_DIR}/frame_allocation_test.cpp)
target_compile_definitions(frame_tests PRIVATE BUNDLED_CHARACTER="${PROJECT_BINARY_DIR}/demo/DxChara.x")
target_link_libraries(frame_tests PRIVATE platform_internal gl_test_support GTest::gtest)
add_dependencies(frame_tests dxchara)
gtest_discover_tests(frame_tests ${TEST_DISCOVERY})
