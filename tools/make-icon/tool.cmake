# The icon tool, which draws huelink's icons while huelink is built: the
# Linux icon files, huelink.ico inside huelink.exe and the Windows
# installer's picture. It runs during the build, so it must be a program of
# the building machine.
#
# A native build links it from the colour field's room like any of its
# programs. A cross build (huelink.exe, the Arm packages) makes programs
# that cannot run here, so it compiles the tool with the build machine's own
# C++ compiler instead: the tool and the sources of the field's arithmetic
# and icon, with the flags the field's exact rounding needs, and the
# machine's zlib.
# Every cross build thus stands on its own, with nothing to build first; the
# Windows tests also run this tool, to compare huelink.exe's icon with it.
#
# Sets huelinkMakeIcon, the tool to run, for COMMAND and DEPENDS alike.
include_guard(GLOBAL)

set(makeIconSources
  ${CMAKE_CURRENT_LIST_DIR}/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/png.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ico.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bmp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file.cpp)

# The tool's own headers by their folder, as the rooms' are.
set(makeIconToolsRoot ${huelinkRoomRoots}/tools/inner)
file(MAKE_DIRECTORY ${makeIconToolsRoot})
huelinkLink(${PROJECT_SOURCE_DIR}/tools ${makeIconToolsRoot}/tools)

if(NOT CMAKE_CROSSCOMPILING)
  find_package(ZLIB REQUIRED)
  add_executable(huelink_make_icon ${makeIconSources})
  target_link_libraries(huelink_make_icon PRIVATE huelink_field_colour ZLIB::ZLIB)
  target_include_directories(huelink_make_icon PRIVATE ${makeIconToolsRoot})
  set(huelinkMakeIcon huelink_make_icon)
  return()
endif()

find_program(HUELINK_HOST_CXX NAMES c++ g++ clang++ REQUIRED NO_CMAKE_FIND_ROOT_PATH
             DOC "The build machine's C++ compiler, for the icon tool")
set(huelinkMakeIcon ${CMAKE_BINARY_DIR}/host/huelink-make-icon)
# The sources of the field's arithmetic and icon, as their library names
# them: all the drawing needs, and nothing of the display but the picture
# type of display/rgba_image.h.
get_target_property(hostRoomSources huelink_field_colour SOURCES)
set(hostIncludes -I${huelinkRoomRoots}/field/inner -I${huelinkRoomRoots}/display/door -I${makeIconToolsRoot})
set(hostFlags -std=c++20 -O2 -ffp-contract=off)
file(GLOB hostMakeIconHeaders ${PROJECT_SOURCE_DIR}/tools/make-icon/*.h ${PROJECT_SOURCE_DIR}/field/*.h
     ${PROJECT_SOURCE_DIR}/display/rgba_image.h)
add_custom_command(OUTPUT ${huelinkMakeIcon}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host
  COMMAND ${HUELINK_HOST_CXX} ${hostFlags} ${hostIncludes} ${makeIconSources} ${hostRoomSources} -lz -o ${huelinkMakeIcon}
  DEPENDS ${makeIconSources} ${hostRoomSources} ${hostMakeIconHeaders}
  COMMENT "Compiling the icon tool for the build machine"
  VERBATIM)
