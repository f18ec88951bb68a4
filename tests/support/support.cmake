# The .X tests' shared tools: MSZIP both ways on zlib alone (independent of
# the library's own), and one model description compared with another.
add_library(xfile_test_support STATIC
  ${CMAKE_CURRENT_LIST_DIR}/mszip_codec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/model_compare.cpp)
target_include_directories(xfile_test_support PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(xfile_test_support PUBLIC platform_xfile GTest::gtest PRIVATE ZLIB::ZLIB)
