# Each folder of the program is one library (a room), and each room has a
# front door: the headers it names as DOORS are all that other rooms see of
# it. The rest of its headers (a seam's per-system side, private state, the
# name_posix.h / name_win32.h details) are reached only by the room itself
# and by the tests let inside it (huelinkInside). An include the wrong way
# (display/ reaching into link/, anything below app/ reaching app/) or
# through a side door (app/ including link/serial_system.h) fails to compile
# with "No such file or directory".
#
# The headers are included by their folder ("display/surface.h"), so each
# room gets two include roots in the build tree:
#   rooms/<folder>/door/<folder>/<header>  a link to each door header, handed
#                                          on to whoever links the room;
#   rooms/<folder>/inner/<folder>          a link to the whole folder, for the
#                                          room's own sources and its tests.
# A room's dependencies hand their door roots on, which makes the visible set
# exactly the doors of the folders below it.

set(huelinkRoomRoots ${CMAKE_BINARY_DIR}/rooms)

# `link` is a symbolic link to `to`, made again when the source tree has
# moved since.
function(huelinkLink to link)
  set(current "")
  if(IS_SYMLINK ${link})
    file(READ_SYMLINK ${link} current)
  endif()
  if(NOT current STREQUAL to)
    file(REMOVE ${link})
    file(CREATE_LINK ${to} ${link} SYMBOLIC)
  endif()
endfunction()

# The include root holding the whole of `folder` (of the source tree), for
# `target` and, as `scope` says, whoever links it.
function(huelinkIncludeRoot target folder)
  cmake_parse_arguments(PARSE_ARGV 2 root "" "SCOPE" "")
  if(NOT root_SCOPE)
    set(root_SCOPE PUBLIC)
  endif()
  set(root ${huelinkRoomRoots}/${folder}/inner)
  file(MAKE_DIRECTORY ${root})
  huelinkLink(${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder})
  target_include_directories(${target} ${root_SCOPE} ${root})
endfunction()

# Lets `target` (a room's tests) reach the inner headers of each folder.
function(huelinkInside target)
  foreach(folder IN LISTS ARGN)
    huelinkIncludeRoot(${target} ${folder} SCOPE PRIVATE)
  endforeach()
endfunction()

# A door header must stand on doors alone: one that includes an inner header
# of its own room or of a room below would fail to compile for the rooms
# that use it.
function(huelinkCheckDoor folder header)
  file(STRINGS ${PROJECT_SOURCE_DIR}/${folder}/${header} includes REGEX "^#include \"[a-z_]+/[^\"]+\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#include \"([a-z_]+)/([^\"]+)\".*" "\\1;\\2" reached "${line}")
    list(GET reached 0 room)
    list(GET reached 1 name)
    get_property(known GLOBAL PROPERTY huelinkDoors_${room} SET)
    if(NOT known)
      continue()  # not a room's header (a generated one, say)
    endif()
    get_property(doors GLOBAL PROPERTY huelinkDoors_${room})
    if(NOT name IN_LIST doors)
      message(FATAL_ERROR "${folder}/${header} is a door of ${folder}/ but includes ${room}/${name}, "
                          "which is not a door of ${room}/: name it a door or keep it out of ${header}")
    endif()
  endforeach()
endfunction()

# huelinkRoom(<library> <folder> SOURCES <file>... DOORS <header>...
#             [USES <library>...]):
# the static library of one folder, its sources named relative to it, linked
# to the libraries of the folders it builds on; DOORS are the headers other
# rooms may include.
function(huelinkRoom library folder)
  cmake_parse_arguments(PARSE_ARGV 2 room "" "" "SOURCES;DOORS;USES")
  list(TRANSFORM room_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/${folder}/)
  add_library(${library} STATIC ${room_SOURCES})
  set_property(GLOBAL PROPERTY huelinkDoors_${folder} ${room_DOORS})

  # The door root is made afresh, so that a header no longer named is no
  # longer reachable.
  set(door ${huelinkRoomRoots}/${folder}/door)
  file(REMOVE_RECURSE ${door})
  file(MAKE_DIRECTORY ${door}/${folder})
  foreach(header IN LISTS room_DOORS)
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${folder}/${header})
      message(FATAL_ERROR "huelinkRoom(${library}): door ${folder}/${header} does not exist")
    endif()
    huelinkCheckDoor(${folder} ${header})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder}/${header} ${door}/${folder}/${header} SYMBOLIC)
  endforeach()
  target_include_directories(${library} INTERFACE ${door})
  huelinkIncludeRoot(${library} ${folder} SCOPE PRIVATE)
  target_link_libraries(${library} PUBLIC ${room_USES})
endfunction()

# huelinkRoomPart(<library> <folder> SOURCES <file>... [USES <library>...]):
# a separate small library of a room's own files (one of several back-ends
# a program picks between), inside the room like the room's library.
function(huelinkRoomPart library folder)
  cmake_parse_arguments(PARSE_ARGV 2 part "" "" "SOURCES;USES")
  list(TRANSFORM part_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/${folder}/)
  add_library(${library} STATIC ${part_SOURCES})
  huelinkIncludeRoot(${library} ${folder} SCOPE PRIVATE)
  target_link_libraries(${library} PUBLIC ${part_USES})
endfunction()
