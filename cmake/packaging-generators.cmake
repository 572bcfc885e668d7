# Read by cpack before each generator runs (CPACK_PROJECT_CONFIG_FILE): each
# package gets its own install component, see packaging.cmake.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_HUELINK_BUILD_DIR};huelink;system;/")
elseif(CPACK_GENERATOR STREQUAL "TGZ")
  set(CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_HUELINK_BUILD_DIR};huelink;portable;/")
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_HUELINK_TARBALL_NAME}")
endif()
