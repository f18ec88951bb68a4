# The .X tests' shared tools: MSZIP both ways on zlib alone (independent of
# the library's own), and one model description compared with another.
add_library(xfile_test_support STATIC
  ${CMAKE_CURRENT_LIST_DIR}/mszip_codec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/model_compare.cpp)
target_include_directories(xfile_test_support PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(xfile_test_support PUBLIC platform_xfile GTest::gtest PRIVATE ZLIB::ZLIB)

if(EMSCRIPTEN)
  return()  # the rest needs a display and desktop GL
endif()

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

# The pixel tests' shared part and their main (the renderer's, the model
# tool's): a headless GL window per test, the back buffer read as pixels, the
# frames of a failing test kept as PNG files next to the test log.
add_library(pixel_test_support STATIC ${CMAKE_CURRENT_LIST_DIR}/pixel_support.cpp)
target_include_directories(pixel_test_support PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(pixel_test_support PRIVATE PIXEL_TEST_ARTIFACTS="${CMAKE_BINARY_DIR}/Testing/Temporary")
target_link_libraries(pixel_test_support PUBLIC platform_internal gl_test_support PkgConfig::GLM GTest::gtest
  PRIVATE PkgConfig::EPOXY PkgConfig::STB)

# In the sanitizer build, programs a test starts that open a GL context (the
# demo, the model tool's preview) run with leak checking on. The GL driver is
# unloaded when such a program ends, so its allocations would be reported as
# leaks of a module that is gone (no name to suppress); preloading it with the
# sanitizer runtime keeps it mapped, and one narrow suppression covers it.
# D-Bus, which SDL opens and never shuts down, is preloaded too, so its one
# leak is reported with its name. Gives `target` <PREFIX>_PRELOAD (the
# LD_PRELOAD value) and <PREFIX>_LEAK_SUPPRESSIONS (the suppressions file).
function(leak_check_gl_programs target prefix)
  if(NOT PLATFORM_SANITIZE)
    return()
  endif()
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                  OUTPUT_VARIABLE asan_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
  find_file(GL_PRELOAD_SWRAST swrast_dri.so PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/dri /usr/lib/dri NO_DEFAULT_PATH)
  find_file(GL_PRELOAD_EGL_MESA libEGL_mesa.so.0 PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE} /usr/lib NO_DEFAULT_PATH)
  find_file(GL_PRELOAD_GLX_MESA libGLX_mesa.so.0 PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE} /usr/lib NO_DEFAULT_PATH)
  find_file(GL_PRELOAD_DBUS libdbus-1.so.3 PATHS /lib/${CMAKE_LIBRARY_ARCHITECTURE} /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}
            NO_DEFAULT_PATH)
  if(GL_PRELOAD_SWRAST AND GL_PRELOAD_EGL_MESA AND GL_PRELOAD_GLX_MESA AND GL_PRELOAD_DBUS AND EXISTS "${asan_runtime}")
    target_compile_definitions(${target} PRIVATE
      ${prefix}_PRELOAD="${asan_runtime} ${GL_PRELOAD_SWRAST} ${GL_PRELOAD_EGL_MESA} ${GL_PRELOAD_GLX_MESA} ${GL_PRELOAD_DBUS}"
      ${prefix}_LEAK_SUPPRESSIONS="${CMAKE_CURRENT_FUNCTION_LIST_DIR}/driver_leaks.supp")
  else()
    message(WARNING "${target}: the programs it starts run without leak checking: the GL driver to preload was not found")
  endif()
endfunction()
