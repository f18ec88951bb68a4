# The .X writer and the bundled character: writer round trips through our
# reader in every encoding (Assimp as a second, independent reader), and the
# generated DxChara.x: layout, facing, materials, skinning, animation sets,
# the run's stride as the model system poses it, and byte-identical reruns.
find_package(assimp REQUIRED)
add_executable(character_tests
  ${CMAKE_CURRENT_LIST_DIR}/writer_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/character_test.cpp)
target_link_libraries(character_tests PRIVATE xwriter character_model platform_internal assimp::assimp ZLIB::ZLIB
  GTest::gtest_main)
target_compile_definitions(character_tests PRIVATE
  BUNDLED_CHARACTER="${PROJECT_BINARY_DIR}/demo/DxChara.x"
  XFILE_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/../xfile/fixtures"
  CHARACTER_GENERATOR="$<TARGET_FILE:dxchara-generator>")
add_dependencies(character_tests dxchara)
gtest_discover_tests(character_tests)
