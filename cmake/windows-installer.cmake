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
configure_file(${packagingSource}/windows/huelink.nsi.in ${packagingBuild}/huelink.nsi @ONLY)

# cpack strips huelink.exe as it stages the zip's files, and stripping
# after signing would break the signature: so the signing runs on the
# staged files, after the strip and before the zip is made. It signs only
# when tools/release is given a certificate (tools/sign says how).
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/sign-staged.cmake)
set(CPACK_HUELINK_SIGN ${PROJECT_SOURCE_DIR}/tools/sign)
