# huelink.ico, the icon in huelink.exe's resources: the same drawing as the
# Linux icons (tools/make-icon), in every size of huelinkIconSizes.
#
# The tool must run on the build machine while the program is cross-built,
# so it is compiled here with the build machine's own C++ compiler: only the
# tool and the colour field it draws from, with the flags the field's exact
# rounding needs. The result is ${CMAKE_BINARY_DIR}/host/huelink-make-icon,
# which the Windows tests also run to compare the icon with its drawing.
include(${PROJECT_SOURCE_DIR}/tools/make-icon/sources.cmake)
find_program(HUELINK_HOST_CXX NAMES c++ g++ clang++ REQUIRED
             DOC "The build machine's C++ compiler, for the icon tool")
set(hostMakeIcon ${CMAKE_BINARY_DIR}/host/huelink-make-icon)
set(hostMakeIconSources ${makeIconSources} ${PROJECT_SOURCE_DIR}/field/colour_field.cpp
    ${PROJECT_SOURCE_DIR}/display/surface.cpp ${PROJECT_SOURCE_DIR}/display/font_cp437.cpp)
file(GLOB hostMakeIconHeaders ${PROJECT_SOURCE_DIR}/tools/make-icon/*.h ${PROJECT_SOURCE_DIR}/field/*.h
     ${PROJECT_SOURCE_DIR}/display/*.h ${PROJECT_SOURCE_DIR}/platform/*.h)
add_custom_command(OUTPUT ${hostMakeIcon}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host
  COMMAND ${HUELINK_HOST_CXX} -std=c++20 -O2 -ffp-contract=off -I${PROJECT_SOURCE_DIR}
          ${hostMakeIconSources} -o ${hostMakeIcon}
  DEPENDS ${hostMakeIconSources} ${hostMakeIconHeaders}
  COMMENT "Compiling the icon tool for the build machine"
  VERBATIM)

set(HUELINK_ICON ${CMAKE_BINARY_DIR}/huelink.ico)
add_custom_command(OUTPUT ${HUELINK_ICON}
  COMMAND ${hostMakeIcon} --ico ${HUELINK_ICON} ${huelinkIconSizes}
  DEPENDS ${hostMakeIcon}
  COMMENT "Drawing huelink.ico"
  VERBATIM)
add_custom_target(huelink_icon DEPENDS ${HUELINK_ICON})
