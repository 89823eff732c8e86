# SPDX-License-Identifier: GPL-2.0-or-later
# The Windows build, cross-compiled with mingw-w64: the portable rooms, the
# Windows console host and the window host, reelix.exe beside SDL2.dll, the
# tests under wine, and the zip and the installer.

# The program and its DLLs need none of mingw's: the C++ runtime and the
# threads are linked in.
add_link_options(-static -static-libgcc -static-libstdc++)
# Wide-character Windows calls, and no min/max macros in the way.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
# The program has its own main; SDL is only loaded at run time.
add_compile_definitions(SDL_MAIN_HANDLED)

# SDL2.dll, built once into the build folder from Debian's libsdl2 source
# package (scripts/windows-sdl2.sh); the program loads it at run time.
set(REELIX_SDL2_FOLDER ${CMAKE_BINARY_DIR}/sdl2)
set(REELIX_SDL2_PREFIX ${REELIX_SDL2_FOLDER}/prefix)
if(NOT EXISTS ${REELIX_SDL2_PREFIX}/bin/SDL2.dll)
  execute_process(COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/windows-sdl2.sh ${REELIX_SDL2_FOLDER}
    RESULT_VARIABLE sdl2_status)
  if(NOT sdl2_status EQUAL 0)
    message(FATAL_ERROR "SDL2.dll could not be built (scripts/windows-sdl2.sh)")
  endif()
endif()
set(SDL2_INCLUDE_DIRS ${REELIX_SDL2_PREFIX}/include/SDL2)
set(SDL2_CFLAGS_OTHER "")
configure_file(${REELIX_SDL2_PREFIX}/bin/SDL2.dll ${CMAKE_BINARY_DIR}/SDL2.dll COPYONLY)

set(REELIX_ICON_SIZES 16 24 32 48 64 128 256)
add_subdirectory(src)

configure_file(data/sltwheel.dat ${CMAKE_BINARY_DIR}/sltwheel.dat COPYONLY)
configure_file(data/reelix.doc ${CMAKE_BINARY_DIR}/reelix.doc COPYONLY)

if(REELIX_TESTS STREQUAL "AUTO")
  if(EXISTS /usr/src/googletest/CMakeLists.txt)
    set(REELIX_TESTS ON)
  else()
    set(REELIX_TESTS OFF)
    message(STATUS "GoogleTest's sources are not installed: the tests are not built")
  endif()
endif()
if(REELIX_TESTS)
  # GoogleTest from Debian's sources, built with the cross compiler.
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  enable_testing()
  add_subdirectory(tests/windows)
endif()

target_compile_definitions(reelix PRIVATE REELIX_VERSION="${PROJECT_VERSION}")
if(REELIX_TESTS)
  target_compile_definitions(reelix PRIVATE REELIX_TEST_SEAMS)
endif()
