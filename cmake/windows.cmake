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

target_compile_definitions(reelix PRIVATE REELIX_VERSION="${PROJECT_VERSION}")

# The program's icon and version resource (windres).
set(REELIX_ICON ${PROJECT_SOURCE_DIR}/data/windows/reelix.ico)
configure_file(data/windows/reelix.rc.in ${CMAKE_BINARY_DIR}/reelix.rc @ONLY)
enable_language(RC)
target_sources(reelix PRIVATE ${CMAKE_BINARY_DIR}/reelix.rc)
set_property(SOURCE ${CMAKE_BINARY_DIR}/reelix.rc APPEND PROPERTY OBJECT_DEPENDS ${REELIX_ICON})

# ---- The zip and the installer ---------------------------------------------
# The files as they ship, in $REELIX_STAGE: the program stripped, SDL2.dll, the
# samples, the README and the licence, with Windows' line ends where a player
# reads them in Notepad.
set(REELIX_STAGE ${CMAKE_BINARY_DIR}/stage/Reelix-${PROJECT_VERSION})
set(REELIX_ZIP ${CMAKE_BINARY_DIR}/Reelix-${PROJECT_VERSION}-windows-x64.zip)
set(REELIX_INSTALLER ${CMAKE_BINARY_DIR}/Reelix-${PROJECT_VERSION}-windows-x64-setup.exe)
configure_file(data/windows/README.txt ${CMAKE_BINARY_DIR}/README.txt.lf @ONLY)
find_program(REELIX_MAKENSIS makensis)
find_program(REELIX_STRIP ${REELIX_MINGW_TRIPLET}-strip)
add_custom_command(OUTPUT ${REELIX_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${REELIX_STAGE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${REELIX_STAGE}
  COMMAND ${REELIX_STRIP} -o ${REELIX_STAGE}/reelix.exe $<TARGET_FILE:reelix>
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/SDL2.dll ${PROJECT_SOURCE_DIR}/data/sltwheel.dat
    ${PROJECT_SOURCE_DIR}/data/reelix.doc ${REELIX_STAGE}
  COMMAND sed "s/$/\\r/" ${CMAKE_BINARY_DIR}/README.txt.lf > ${REELIX_STAGE}/README.txt
  COMMAND sed "s/$/\\r/" ${PROJECT_SOURCE_DIR}/COPYING > ${REELIX_STAGE}/COPYING.txt
  COMMAND ${CMAKE_COMMAND} -E rm -f ${REELIX_ZIP}
  COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR}/stage
    ${CMAKE_COMMAND} -E tar cf ${REELIX_ZIP} --format=zip Reelix-${PROJECT_VERSION}
  DEPENDS reelix ${CMAKE_BINARY_DIR}/SDL2.dll ${CMAKE_BINARY_DIR}/README.txt.lf
    ${PROJECT_SOURCE_DIR}/data/sltwheel.dat ${PROJECT_SOURCE_DIR}/data/reelix.doc
    ${PROJECT_SOURCE_DIR}/COPYING
  COMMENT "Packing ${REELIX_ZIP}" VERBATIM)
set(REELIX_PACKAGES ${REELIX_ZIP})
if(REELIX_MAKENSIS)
  add_custom_command(OUTPUT ${REELIX_INSTALLER}
    COMMAND ${REELIX_MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION} -DSTAGE=${REELIX_STAGE}
      -DICON=${REELIX_ICON} -DOUT=${REELIX_INSTALLER} ${PROJECT_SOURCE_DIR}/data/windows/reelix.nsi
    DEPENDS ${REELIX_ZIP} ${PROJECT_SOURCE_DIR}/data/windows/reelix.nsi ${REELIX_ICON}
    COMMENT "Making the installer ${REELIX_INSTALLER}" VERBATIM)
  list(APPEND REELIX_PACKAGES ${REELIX_INSTALLER})
else()
  message(STATUS "No makensis (Debian's nsis): the installer is not made")
endif()
add_custom_target(windows_packages ALL DEPENDS ${REELIX_PACKAGES})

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
  add_subdirectory(tests/support)
  add_subdirectory(tests)
endif()

# GCC 12 takes some of libstdc++'s own string joins at -O2 for overlapping
# copies that cannot happen (GCC bug 105329), in this build's inlining only.
target_compile_options(reelix_warnings INTERFACE -Wno-restrict)
