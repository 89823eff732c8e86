# SPDX-License-Identifier: GPL-2.0-or-later
# The rooms of src/ and the arrows allowed between them: every #include "room/..."
# in a room's files must name a room that the room may reach. Run as a script:
#   cmake -DSOURCE_DIR=<the tree's src/> [-DSTAMP=<file to touch>] -P layers.cmake
# It stops with one line for each include that crosses a layer the wrong way,
# naming the file and the rule.
#
# From the bottom up: the console layer; the game's rooms (one layer); the pixel
# screen and the game's own commands; the devices; the hosts; the program.

cmake_minimum_required(VERSION 3.25)

set(REELIX_ROOMS
  console machine cabinet controls game commands pixel recording
  devices/sdl devices/speech
  hosts/headless hosts/terminal hosts/window hosts/web
  app)

set(GAME_ROOMS console machine cabinet controls game)
set(reach_console console)
set(reach_machine ${GAME_ROOMS})
set(reach_cabinet ${GAME_ROOMS})
set(reach_controls ${GAME_ROOMS})
set(reach_game ${GAME_ROOMS})
set(reach_pixel console pixel)
set(reach_commands console commands)
set(reach_recording console recording)
set(reach_devices/sdl console devices/sdl)
set(reach_devices/speech console commands devices/speech)
set(HOST_REACH console commands pixel devices/sdl devices/speech)
foreach(host headless terminal window web)
  set(reach_hosts/${host} ${HOST_REACH} hosts/${host})
endforeach()
set(reach_app ${REELIX_ROOMS})

set(why_console "the console layer includes only its own headers")
set(why_game "the game's rooms include only the console layer and each other, never a host, device, pixel or commands header")
set(why_pixel "the pixel screen builds on the console layer alone")
set(why_commands "the game's own commands build on the console layer alone")
set(why_recording "a visit's recording and replay build on the console layer alone")
set(why_devices "a device builds on the console layer (and speech on the game's own pager), never on a host, the game or another device")
set(why_hosts "a host never includes a game header, another host or the program")
set(why_app "only app/ may include app/")
# Within the game's layer, the machine, the cabinet and the controls reach the
# visit's records and shared helpers, never the game flow.
set(VISIT_HEADERS game/visit.h game/game_state.h)
set(why_visit "the machine, the cabinet and the controls include the visit (game/visit.h), not the game flow")

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "layers.cmake: give -DSOURCE_DIR=<src folder>")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)

function(room_of path out)
  set(room "")
  foreach(r ${REELIX_ROOMS})
    string(LENGTH "${r}/" n)
    string(SUBSTRING "${path}" 0 ${n} head)
    if(head STREQUAL "${r}/")
      set(room ${r})
    endif()
  endforeach()
  set(${out} "${room}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
set(faults "")
foreach(file ${files})
  room_of(${file} room)
  if(room STREQUAL "")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
    room_of(${header} target)
    if(target STREQUAL "")
      continue()
    endif()
    if(NOT target IN_LIST reach_${room})
      string(REGEX REPLACE "/.*" "" kind ${room})
      if(kind MATCHES "^(machine|cabinet|controls)$")
        set(kind game)
      endif()
      if(target STREQUAL "app")
        set(kind app)
      endif()
      list(APPEND faults "src/${file} includes \"${header}\": ${why_${kind}}")
    elseif(room MATCHES "^(machine|cabinet|controls)$" AND target STREQUAL "game"
           AND NOT header IN_LIST VISIT_HEADERS)
      list(APPEND faults "src/${file} includes \"${header}\": ${why_visit}")
    endif()
  endforeach()
endforeach()

if(faults)
  foreach(fault ${faults})
    message(NOTICE "${fault}")
  endforeach()
  list(LENGTH faults n)
  message(FATAL_ERROR "${n} include(s) cross a layer the wrong way (rules in cmake/layers.cmake)")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
