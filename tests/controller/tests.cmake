# Controller tests: the controller against the platform's real animation
# operations on small hand-written .X fixtures (no window needed).
add_executable(controller_tests ${CMAKE_CURRENT_LIST_DIR}/controller_test.cpp)
target_link_libraries(controller_tests PRIVATE character_controller platform_internal GTest::gtest_main)
target_compile_definitions(controller_tests PRIVATE CONTROLLER_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/fixtures")
gtest_discover_tests(controller_tests ${TEST_DISCOVERY})
