# Each folder of the program is one library, and each library sees only its
# own headers and those of the libraries it links: an include the wrong way
# (display/ reaching into link/, anything below app/ reaching app/) fails to
# compile with "No such file or directory".
#
# The headers are included by their folder ("display/surface.h"), so each
# library gets an include root of its own in the build tree holding a single
# link, <folder> → the source folder. A library's PUBLIC dependencies hand
# their roots on, which makes the visible set exactly the folders below it.

set(huelinkRoomRoots ${CMAKE_BINARY_DIR}/rooms)

# The include root holding `folder` alone (a folder of the source tree).
function(huelinkIncludeRoot target folder)
  set(root ${huelinkRoomRoots}/${folder})
  file(MAKE_DIRECTORY ${root})
  # Made again when the source tree has moved since.
  set(current "")
  if(IS_SYMLINK ${root}/${folder})
    file(READ_SYMLINK ${root}/${folder} current)
  endif()
  if(NOT current STREQUAL ${PROJECT_SOURCE_DIR}/${folder})
    file(REMOVE ${root}/${folder})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${root})
endfunction()

# huelinkRoom(<library> <folder> SOURCES <file>... [USES <library>...]):
# the static library of one folder, its sources named relative to it, linked
# to the libraries of the folders it builds on.
function(huelinkRoom library folder)
  cmake_parse_arguments(PARSE_ARGV 2 room "" "" "SOURCES;USES")
  list(TRANSFORM room_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/${folder}/)
  add_library(${library} STATIC ${room_SOURCES})
  huelinkIncludeRoot(${library} ${folder})
  target_link_libraries(${library} PUBLIC ${room_USES})
endfunction()
