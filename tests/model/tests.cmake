# Model system tests: sampling, pose, pinning and failure values on hand-built
# models, and real .X files (small fixtures here, the assimp sample models).
# Assimp is only the oracle for skinned vertices, linked only here. The tests
# link the model system alone: it must need no window, SDL or GL.
find_package(assimp REQUIRED)
add_executable(model_tests
  ${CMAKE_CURRENT_LIST_DIR}/sampling_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pose_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/failure_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/real_file_test.cpp)
target_include_directories(model_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(model_tests PRIVATE platform_models assimp::assimp GTest::gtest_main)
target_compile_definitions(model_tests PRIVATE MODEL_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/fixtures")
gtest_discover_tests(model_tests)
