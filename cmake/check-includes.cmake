# cmake -DROOT=<source tree> -P check-includes.cmake
#
# Fails when a product or test source includes by a relative path that
# climbs out of its folder (#include "../app/program.h"): headers are
# included by their folder from an include root, so that a room reaches
# another only through its doors.
set(folders app display field link platform tests tools bench examples)
set(found "")
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE sources ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.c
       ${ROOT}/${folder}/*.ino)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][.][.]")
    foreach(line IN LISTS lines)
      file(RELATIVE_PATH name ${ROOT} ${source})
      string(STRIP "${line}" line)
      list(APPEND found "${name}: ${line}")
    endforeach()
  endforeach()
endforeach()
if(found)
  list(JOIN found "\n  " listed)
  message(FATAL_ERROR "includes that climb out of their folder (include by folder instead, \"app/program.h\"):\n  ${listed}")
endif()
