# In-process GL tests: a headless display and a private runtime folder
# (Windows: a real window and a private %LOCALAPPDATA%).
if(WIN32)
  add_library(gl_test_support STATIC ${CMAKE_CURRENT_LIST_DIR}/headless_gl_win32.cpp)
else()
  add_library(gl_test_support STATIC ${CMAKE_CURRENT_LIST_DIR}/headless_gl.cpp)
endif()
target_include_directories(gl_test_support PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(gl_test_support PUBLIC platform)
target_link_libraries(gl_test_support PRIVATE ${CMAKE_DL_LIBS})

# The .X tests' shared tools: MSZIP both ways on zlib alone (independent of
# the library's own), and one model description compared with another.
add_library(xfile_test_support STATIC
  ${CMAKE_CURRENT_LIST_DIR}/mszip_codec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/model_compare.cpp)
target_include_directories(xfile_test_support PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(xfile_test_support PUBLIC platform_xfile GTest::gtest PRIVATE ZLIB::ZLIB)

# The pixel tests' shared part and their main (the renderer's, the model
# tool's): a headless GL window per test, the back buffer read as pixels, the
# frames of a failing test kept as PNG files next to the test log.
add_library(pixel_test_support STATIC ${CMAKE_CURRENT_LIST_DIR}/pixel_support.cpp)
target_include_directories(pixel_test_support PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(pixel_test_support PRIVATE PIXEL_TEST_ARTIFACTS="${CMAKE_BINARY_DIR}/Testing/Temporary")
target_link_libraries(pixel_test_support PUBLIC platform_internal gl_test_support PkgConfig::GLM GTest::gtest
  PRIVATE PkgConfig::EPOXY PkgConfig::STB)
