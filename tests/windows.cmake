# The tests built for Windows and run under Wine (`make test-windows`): the
# programs that need neither X11 nor the Assimp oracle, from the same
# sources as on Linux. The packaged demo's end-to-end run under Wine is
# tools/windows/test.sh, which runs these first.
#
# Tests are listed when ctest runs (PRE_TEST): listing them at build time
# would start Wine once per program during the build.
set(WINDOWS_TEST_DISCOVERY DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)

add_executable(controller_tests controller/controller_test.cpp)
target_link_libraries(controller_tests PRIVATE character_controller platform_internal GTest::gtest_main)
target_compile_definitions(controller_tests PRIVATE CONTROLLER_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/controller/fixtures")
gtest_discover_tests(controller_tests ${WINDOWS_TEST_DISCOVERY})

add_executable(model_tests model/sampling_test.cpp model/pose_test.cpp model/failure_test.cpp)
target_include_directories(model_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/model)
target_link_libraries(model_tests PRIVATE platform_models GTest::gtest_main)
target_compile_definitions(model_tests PRIVATE MODEL_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/model/fixtures")
gtest_discover_tests(model_tests ${WINDOWS_TEST_DISCOVERY})

add_executable(render_cpu_tests render/camera_test.cpp render/texture_path_test.cpp render/mesh_geometry_test.cpp
  render/letterbox_test.cpp)
target_link_libraries(render_cpu_tests PRIVATE platform_render_core GTest::gtest_main)
gtest_discover_tests(render_cpu_tests ${WINDOWS_TEST_DISCOVERY})

add_executable(xfile_tests xfile/reader_test.cpp xfile/decimal_number_test.cpp xfile/mesh_builder_test.cpp)
target_link_libraries(xfile_tests PRIVATE platform_xfile xfile_test_support GTest::gtest_main)
target_compile_definitions(xfile_tests PRIVATE XFILE_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/xfile/fixtures")
gtest_discover_tests(xfile_tests ${WINDOWS_TEST_DISCOVERY})

# In-process GL: a real window (Windows has no offscreen driver), under Wine
# on the test run's Xvfb, each test process with its own %LOCALAPPDATA%.
add_executable(frame_tests frame/frame_allocation_test.cpp)
target_compile_definitions(frame_tests PRIVATE BUNDLED_CHARACTER="${PROJECT_BINARY_DIR}/demo/DxChara.x")
target_link_libraries(frame_tests PRIVATE platform_internal gl_test_support GTest::gtest)
add_dependencies(frame_tests dxchara)
gtest_discover_tests(frame_tests ${WINDOWS_TEST_DISCOVERY})

add_executable(render_pixel_tests
  render/pixel_support.cpp render/render_pixel_test.cpp render/render_model_test.cpp)
target_compile_definitions(render_pixel_tests PRIVATE
  RENDER_TEST_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/render/fixtures"
  RENDER_TEST_ARTIFACTS="${CMAKE_BINARY_DIR}/Testing/Temporary")
target_link_libraries(render_pixel_tests PRIVATE platform_internal gl_test_support PkgConfig::EPOXY PkgConfig::STB
  GTest::gtest)
gtest_discover_tests(render_pixel_tests ${WINDOWS_TEST_DISCOVERY})

# Windows' own stop requests (console control events, WM_CLOSE, the end of
# the session) in the real window.
add_executable(stop_request_tests window/stop_requests_win32_test.cpp)
target_link_libraries(stop_request_tests PRIVATE platform gl_test_support GTest::gtest)
gtest_discover_tests(stop_request_tests ${WINDOWS_TEST_DISCOVERY})

# The lock lives in %LOCALAPPDATA%, which Wine sets from its prefix whatever
# the environment says; the build's own prefix (tools/windows/wine-env.sh)
# keeps other builds' runs away from it, and one test at a time of this
# program keeps its own tests apart.
add_executable(instance_lock_tests window/instance_lock_test.cpp)
target_link_libraries(instance_lock_tests PRIVATE platform_internal GTest::gmock GTest::gtest_main)
gtest_discover_tests(instance_lock_tests ${WINDOWS_TEST_DISCOVERY} PROPERTIES RESOURCE_LOCK instance_lock)
