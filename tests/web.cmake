# The tests built for the web and run under node (`make test-web`, before the
# page's own tests in a browser): the reader's and the model system's, the
# controller's and the renderer's CPU side, from the same sources as on
# Linux, less what needs the Assimp oracle, a display or GL. node reads the
# fixtures from the real file system (platform_node_program).
set(WEB_TEST_DISCOVERY DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)

add_library(xfile_test_support STATIC support/mszip_codec.cpp support/model_compare.cpp)
target_include_directories(xfile_test_support PUBLIC support)
target_link_libraries(xfile_test_support PUBLIC platform_xfile GTest::gtest PRIVATE ZLIB::ZLIB)

add_executable(xfile_tests xfile/reader_test.cpp xfile/decimal_number_test.cpp xfile/mesh_builder_test.cpp)
target_link_libraries(xfile_tests PRIVATE platform_xfile xfile_test_support GTest::gtest_main)
target_compile_definitions(xfile_tests PRIVATE XFILE_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/xfile/fixtures")

add_executable(model_tests model/sampling_test.cpp model/pose_test.cpp model/failure_test.cpp)
target_include_directories(model_tests PRIVATE model)
target_link_libraries(model_tests PRIVATE platform_models GTest::gtest_main)
target_compile_definitions(model_tests PRIVATE MODEL_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/model/fixtures")

add_executable(controller_tests controller/controller_test.cpp)
target_link_libraries(controller_tests PRIVATE character_controller platform_internal GTest::gtest_main)
target_compile_definitions(controller_tests PRIVATE CONTROLLER_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/controller/fixtures")

add_executable(render_cpu_tests render/camera_test.cpp render/texture_path_test.cpp render/mesh_geometry_test.cpp
  render/letterbox_test.cpp)
target_link_libraries(render_cpu_tests PRIVATE platform_render_core GTest::gtest_main)

foreach(program xfile_tests model_tests controller_tests render_cpu_tests)
  platform_node_program(${program})
endforeach()
gtest_discover_tests(xfile_tests ${WEB_TEST_DISCOVERY})
# The refusals' lines are read through GoogleTest's capture of stderr, which
# redirects file descriptor 2: under node emscripten's stderr is the
# console's stream, which that does not reach. Their failure values are
# tested here all the same (controller_tests, the rest of model_tests).
gtest_discover_tests(model_tests ${WEB_TEST_DISCOVERY} TEST_FILTER
  "-Failures.EveryRefusalGivesItsFailureValueAndOneLine:Failures.ARefusalRepeatedEveryFrameIsReportedOnce:Failures.InconsistentDescriptionIsRefusedAtLoad:Failures.NamesThatMatchNoFrameAreReportedButLoad:Failures.FullTableRefusesToLoad")
gtest_discover_tests(controller_tests ${WEB_TEST_DISCOVERY})
gtest_discover_tests(render_cpu_tests ${WEB_TEST_DISCOVERY})
