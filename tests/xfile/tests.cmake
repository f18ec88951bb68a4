# .X reader tests: small fixtures for every encoding and every class of
# malformed input, and every sample of Debian's assimp-testmodels compared
# with what Assimp loads. The tests link the reader alone: it must need
# nothing but zlib and the file opener.
add_executable(xfile_tests
  ${CMAKE_CURRENT_LIST_DIR}/reader_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/decimal_number_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mesh_builder_test.cpp)
target_link_libraries(xfile_tests PRIVATE platform_xfile xfile_test_support GTest::gtest_main)
target_compile_definitions(xfile_tests PRIVATE XFILE_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/fixtures")
gtest_discover_tests(xfile_tests ${TEST_DISCOVERY})
if(WIN32 OR EMSCRIPTEN)
  return()
endif()

# Named pipes and sparse files, which POSIX makes; Assimp, the oracle, linked
# only here.
find_package(assimp REQUIRED)
target_sources(xfile_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/reader_files_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/assimp_compare_test.cpp)
target_link_libraries(xfile_tests PRIVATE assimp::assimp)
target_compile_definitions(xfile_tests PRIVATE ASSIMP_SAMPLES="/usr/share/assimp/models/X")

# libFuzzer targets, built only with -DPLATFORM_FUZZ=ON (clang): fuzz_xfile
# over ReadBuffer, fuzz_pipeline over everything a loaded model goes through
# before GL (animation, pose, mesh layout, texture paths). The sources they
# exercise are compiled into them so they carry the fuzzer's coverage
# instrumentation; `make fuzz` runs both.
if(PLATFORM_FUZZ)
  get_target_property(XFILE_SOURCES platform_xfile SOURCES)
  list(TRANSFORM XFILE_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/platform/xfile/)
  get_target_property(FILES_SOURCES platform_files SOURCES)
  list(TRANSFORM FILES_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/platform/files/)
  list(APPEND XFILE_SOURCES ${FILES_SOURCES})
  set(PIPELINE_SOURCES ${XFILE_SOURCES}
    ${PROJECT_SOURCE_DIR}/platform/models/animation_sampling.cpp
    ${PROJECT_SOURCE_DIR}/platform/models/pose.cpp
    ${PROJECT_SOURCE_DIR}/platform/models/transform_math.cpp
    ${PROJECT_SOURCE_DIR}/platform/render/core/mesh_geometry.cpp
    ${PROJECT_SOURCE_DIR}/platform/render/core/texture_path.cpp)
  add_executable(fuzz_xfile ${CMAKE_CURRENT_LIST_DIR}/fuzz_xfile.cpp ${XFILE_SOURCES})
  add_executable(fuzz_pipeline ${CMAKE_CURRENT_LIST_DIR}/fuzz_pipeline.cpp ${PIPELINE_SOURCES})
  foreach(target fuzz_xfile fuzz_pipeline)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/platform)
    target_link_libraries(${target} PRIVATE platform_api ZLIB::ZLIB PkgConfig::GLM)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
  endforeach()
endif()
