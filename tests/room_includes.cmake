# SPDX-License-Identifier: Apache-2.0
# Fails when a file of a ground-floor room includes a header of a room it must not know:
# reading (diskio) and device commands (devicecmd) never include each other, both stand on
# oscommon alone, and only drives sees both. Run as: cmake -DSOURCE_DIR=<src> -P room_includes.cmake
cmake_minimum_required(VERSION 3.25)

set(ALLOWED_oscommon oscommon)
set(ALLOWED_diskio diskio oscommon)
set(ALLOWED_devicecmd devicecmd oscommon)
set(ALLOWED_drives drives diskio devicecmd oscommon)

set(crossings "")
foreach(room oscommon diskio devicecmd drives)
  file(GLOB files ${SOURCE_DIR}/${room}/*.h ${SOURCE_DIR}/${room}/*.cpp)
  foreach(file ${files})
    file(STRINGS ${file} includes REGEX "^#include \"[^\"/]+/")
    foreach(line ${includes})
      string(REGEX REPLACE "^#include \"([^\"/]+)/.*" "\\1" included_room "${line}")
      if(NOT included_room IN_LIST ALLOWED_${room})
        file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
        list(APPEND crossings "${shown}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(crossings)
  list(JOIN crossings "\n  " text)
  message(FATAL_ERROR "Includes that cross the rooms:\n  ${text}")
endif()
