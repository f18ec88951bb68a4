# Model system tests: sampling, pose, pinning and failure values on hand-built
# models, and real .X files (small fixtures here, the assimp sample models).
# The tests link the model system alone: it must need no window, SDL or GL.
add_executable(model_tests
  ${CMAKE_CURRENT_LIST_DIR}/sampling_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pose_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/failure_test.cpp)
target_include_directories(model_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(model_tests PRIVATE platform_models GTest::gtest_main)
target_compile_definitions(model_tests PRIVATE MODEL_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/fixtures")
if(EMSCRIPTEN)
  # The refusals' lines are read through GoogleTest's capture of stderr,
  # which redirects file descriptor 2: under node emscripten's stderr is the
  # console's stream, which that does not reach. Their failure values are
  # tested there all the same (controller_tests, the rest of model_tests).
  gtest_discover_tests(model_tests ${TEST_DISCOVERY} TEST_FILTER
    "-Failures.EveryRefusalGivesItsFailureValueAndOneLine:Failures.ARefusalRepeatedEveryFrameIsReportedOnce:Failures.InconsistentDescriptionIsRefusedAtLoad:Failures.NamesThatMatchNoFrameAreReportedButLoad:Failures.FullTableRefusesToLoad")
  return()
endif()
gtest_discover_tests(model_tests ${TEST_DISCOVERY})
if(WIN32)
  return()
endif()

# Assimp is only the oracle for skinned vertices, linked only here.
find_package(assimp REQUIRED)
target_sources(model_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/real_file_test.cpp)
target_link_libraries(model_tests PRIVATE assimp::assimp)
