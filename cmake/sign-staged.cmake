# Run by cpack once it has staged the Windows zip's files (see
# windows-installer.cmake): signs every program and library among them,
# when a certificate is given by the environment.
if("$ENV{HUELINK_SIGN_PKCS12}" STREQUAL "")
  return()
endif()
file(GLOB_RECURSE programs ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.exe ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.com
     ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.dll)
if(NOT programs)
  message(FATAL_ERROR "no program to sign in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
execute_process(COMMAND ${CPACK_HUELINK_SIGN} ${programs} COMMAND_ERROR_IS_FATAL ANY)
