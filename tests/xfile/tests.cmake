# .X reader tests: small fixtures for every encoding and every class of
# malformed input, and every sample of Debian's assimp-testmodels compared
# with what Assimp loads. Assimp is the oracle and is linked only here. The
# tests link the reader alone: it must need nothing but zlib.
find_package(assimp REQUIRED)
add_executable(xfile_tests
  ${CMAKE_CURRENT_LIST_DIR}/reader_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mesh_builder_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/assimp_compare_test.cpp)
target_link_libraries(xfile_tests PRIVATE platform_xfile xfile_test_support assimp::assimp GTest::gtest_main)
target_compile_definitions(xfile_tests PRIVATE
  XFILE_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/fixtures"
  ASSIMP_SAMPLES="/usr/share/assimp/models/X")
gtest_discover_tests(xfile_tests)

# libFuzzer target over ReadBuffer, built only with -DPLATFORM_FUZZ=ON (clang).
# The reader's sources are compiled into it so they carry the fuzzer's
# coverage instrumentation; `make fuzz` runs it from fuzz_corpus/.
if(PLATFORM_FUZZ)
  get_target_property(XFILE_SOURCES platform_xfile SOURCES)
  list(TRANSFORM XFILE_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/platform/xfile/)
  add_executable(fuzz_xfile ${CMAKE_CURRENT_LIST_DIR}/fuzz_xfile.cpp ${XFILE_SOURCES})
  target_include_directories(fuzz_xfile PRIVATE ${PROJECT_SOURCE_DIR}/platform)
  target_link_libraries(fuzz_xfile PRIVATE platform_api ZLIB::ZLIB)
  target_compile_options(fuzz_xfile PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all)
  target_link_options(fuzz_xfile PRIVATE -fsanitize=fuzzer,address,undefined)
endif()
