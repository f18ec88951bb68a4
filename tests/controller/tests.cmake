# Controller tests: the controller against a recording stand-in for the four
# animation operations (linked only into this test).
add_executable(controller_tests
  ${CMAKE_CURRENT_LIST_DIR}/controller_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/recording_animations.cpp)
target_link_libraries(controller_tests PRIVATE character_controller GTest::gtest_main)
gtest_discover_tests(controller_tests)
