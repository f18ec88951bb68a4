# The model tool, run as the real program: check names each broken rule on
# small figures made here, convert round-trips every encoding bit for bit,
# import turns Debian's glTF, FBX and Collada test models, a textured glTF
# banner of our own (fixtures/, from make_fixtures.py) and the bundled
# character, read back by Assimp, into a DxChara.x that check passes and the
# library draws standing, facing the camera. The pictures come from a
# headless GL window, through the pixel tests' shared support.
if(WIN32)
  return()
endif()
add_executable(character_model_tests
  ${CMAKE_CURRENT_LIST_DIR}/tool_runner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/check_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/convert_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/character_shape_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/import_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clips_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/output_files_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hostile_input_test.cpp)
target_include_directories(character_model_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(character_model_tests PRIVATE
  CHARACTER_MODEL_TOOL="$<TARGET_FILE:character-model>"
  CHARACTER_MODEL_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/fixtures"
  BUNDLED_CHARACTER="${PROJECT_BINARY_DIR}/demo/DxChara.x")
target_link_libraries(character_model_tests PRIVATE character_model_tool pixel_test_support PkgConfig::STB)
leak_check_gl_programs(character_model_tests TOOL)
add_dependencies(character_model_tests character-model dxchara)
gtest_discover_tests(character_model_tests PROPERTIES TIMEOUT 300)
