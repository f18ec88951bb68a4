# The .X writer: round trips through our reader in every encoding (Assimp as
# a second, independent reader), the text and binary layouts, the MSZIP
# blocks unpacked by the tests' own codec, and refused descriptions.
if(WIN32)
  return()
endif()
find_package(assimp REQUIRED)
add_executable(xwriter_tests ${CMAKE_CURRENT_LIST_DIR}/writer_test.cpp)
target_link_libraries(xwriter_tests PRIVATE xwriter bundled_character xfile_test_support assimp::assimp
  GTest::gtest_main)
target_compile_definitions(xwriter_tests PRIVATE XFILE_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/../xfile/fixtures")
gtest_discover_tests(xwriter_tests)
