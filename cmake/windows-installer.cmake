# What tools/release needs beyond the zip for Windows: the installer's
# script, filled in with the project's facts and the files the zip holds,
# and the signing of huelink.exe before it goes into the zip.
# Included by packaging.cmake for the Windows build.

string(REPLACE "," "." HUELINK_VERSION_DOTS "${HUELINK_VERSION_COMMAS}")
# The sketch's files, by name: installed one by one and removed one by one,
# so that the uninstaller takes away only what the installer brought.
set(HUELINK_NSIS_SKETCH_INSTALL "")
set(HUELINK_NSIS_SKETCH_REMOVE "")
foreach(file IN LISTS sketchFiles)
  get_filename_component(name ${file} NAME)
  string(APPEND HUELINK_NSIS_SKETCH_INSTALL "  File \"\${SOURCE}/huelink-receiver/${name}\"\n")
  string(APPEND HUELINK_NSIS_SKETCH_REMOVE "  Delete \"$INSTDIR\\huelink-receiver\\${name}\"\n")
endforeach()
# The programs the zip holds, each installed, checked for running and
# removed by name. A further program built beside huelink.exe joins the list
# (and the zip's install rules) and the installer follows.
set(huelinkWindowsPrograms huelink.exe huelink.com)
set(HUELINK_NSIS_PROGRAM_INSTALL "")
set(HUELINK_NSIS_PROGRAM_REMOVE "")
set(HUELINK_NSIS_PROGRAM_CHECK "")
foreach(name IN LISTS huelinkWindowsPrograms)
  string(APPEND HUELINK_NSIS_PROGRAM_INSTALL "  File \"\${SOURCE}/${name}\"\n")
  string(APPEND HUELINK_NSIS_PROGRAM_REMOVE "  Delete \"$INSTDIR\\${name}\"\n")
  string(APPEND HUELINK_NSIS_PROGRAM_CHECK "  !insertmacro RunningProgramCheck ${name}\n")
endforeach()

# The picture of the installer's last page (164 x 314, as the
# pages show it at 100 % scaling): the colour field, drawn by the icon tool.
include(${PROJECT_SOURCE_DIR}/tools/make-icon/tool.cmake)
set(HUELINK_WIZARD_BITMAP ${packagingBuild}/huelink-wizard.bmp)
add_custom_command(OUTPUT ${HUELINK_WIZARD_BITMAP}
  COMMAND ${huelinkMakeIcon} --bmp ${HUELINK_WIZARD_BITMAP} 164 314
  DEPENDS ${huelinkMakeIcon}
  COMMENT "Drawing the installer's picture"
  VERBATIM)
add_custom_target(huelink_installer_files DEPENDS ${HUELINK_WIZARD_BITMAP})

configure_file(${packagingSource}/windows/huelink.nsi.in ${packagingBuild}/huelink.nsi @ONLY)

# cpack strips huelink.exe as it stages the zip's files, and stripping
# after signing would break the signature: so the signing runs on the
# staged files, after the strip and before the zip is made. It signs only
# when tools/release is given a certificate (tools/sign says how).
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/sign-staged.cmake)
set(CPACK_HUELINK_SIGN ${PROJECT_SOURCE_DIR}/tools/sign)
