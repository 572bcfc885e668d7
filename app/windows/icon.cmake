# huelink.ico, the icon in huelink.exe's resources: the same drawing as the
# Linux icons, in every size of huelinkIconSizes, by the icon tool compiled
# for the build machine (tools/make-icon/tool.cmake).
include(${PROJECT_SOURCE_DIR}/tools/make-icon/tool.cmake)
set(HUELINK_ICON ${CMAKE_BINARY_DIR}/huelink.ico)
add_custom_command(OUTPUT ${HUELINK_ICON}
  COMMAND ${huelinkMakeIcon} --ico ${HUELINK_ICON} ${huelinkIconSizes}
  DEPENDS ${huelinkMakeIcon}
  COMMENT "Drawing huelink.ico"
  VERBATIM)
add_custom_target(huelink_icon DEPENDS ${HUELINK_ICON})
