# The bundled character: the generated DxChara.x (layout, facing, materials,
# skinning, animation sets, the run's stride as the model system poses it)
# and byte-identical reruns of the generator. Linux only (the generator runs
# on the build machine).
if(WIN32)
  return()
endif()
add_executable(character_tests ${CMAKE_CURRENT_LIST_DIR}/bundled_character_test.cpp)
target_link_libraries(character_tests PRIVATE bundled_character platform_internal GTest::gtest_main)
target_compile_definitions(character_tests PRIVATE
  BUNDLED_CHARACTER="${PROJECT_BINARY_DIR}/demo/DxChara.x"
  CHARACTER_GENERATOR="$<TARGET_FILE:dxchara-generator>")
add_dependencies(character_tests dxchara)
gtest_discover_tests(character_tests)
