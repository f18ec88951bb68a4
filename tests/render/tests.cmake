# Renderer tests: camera maths, texture paths and sizes, image headers, mesh
# layout and the picture's place in a resized window on the CPU; drawing
# through the public operations in a headless GL context, read back as
# pixels (on Windows in a real window, under Wine on the test run's Xvfb).
add_executable(render_cpu_tests
  ${CMAKE_CURRENT_LIST_DIR}/camera_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/texture_path_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mesh_geometry_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/antialiasing_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rasteriser_threads_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/letterbox_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/texture_budget_test.cpp)
target_link_libraries(render_cpu_tests PRIVATE platform_render_core GTest::gtest_main)
gtest_discover_tests(render_cpu_tests ${TEST_DISCOVERY})
if(EMSCRIPTEN)
  return()  # the rest draws with desktop GL
endif()

add_executable(render_pixel_tests
  ${CMAKE_CURRENT_LIST_DIR}/render_pixel_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/render_model_test.cpp)
target_compile_definitions(render_pixel_tests PRIVATE RENDER_TEST_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/fixtures")
target_link_libraries(render_pixel_tests PRIVATE pixel_test_support PkgConfig::EPOXY PkgConfig::STB)
gtest_discover_tests(render_pixel_tests ${TEST_DISCOVERY})
if(WIN32)
  return()
endif()

# The same pictures on the path a hardware renderer takes: a 4x multisampled
# framebuffer resolved into the back buffer.
gtest_discover_tests(render_pixel_tests TEST_PREFIX "Multisampled."
  PROPERTIES ENVIRONMENT "PLATFORM_TEST_MULTISAMPLE=1")
