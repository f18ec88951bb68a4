# In-process GL tests: a headless display and a private runtime folder.
add_library(gl_test_support STATIC ${CMAKE_CURRENT_LIST_DIR}/headless_gl.cpp)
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
