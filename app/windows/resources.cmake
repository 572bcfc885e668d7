# The manifest, icon and version resource of huelink.exe and of
# huelink.com, compiled by the toolchain's resource compiler. The version follows project(... VERSION
# ...); parts it leaves out count as 0, since a version resource always has
# four. The company and copyright come from cmake/project-facts.cmake.
enable_language(RC)
include(${CMAKE_CURRENT_LIST_DIR}/icon.cmake)
set(huelinkVersionParts)
foreach(part MAJOR MINOR PATCH TWEAK)
  set(value "${PROJECT_VERSION_${part}}")
  if(value STREQUAL "")
    set(value 0)
  endif()
  list(APPEND huelinkVersionParts ${value})
endforeach()
list(JOIN huelinkVersionParts "," HUELINK_VERSION_COMMAS)
set(HUELINK_MANIFEST ${CMAKE_CURRENT_LIST_DIR}/huelink.manifest)
# huelinkResources(<target> <file name> <description>): the resources of
# one of the two programs, under the name it is shipped as.
function(huelinkResources target HUELINK_FILE_NAME HUELINK_FILE_DESCRIPTION)
  set(rc ${CMAKE_BINARY_DIR}/${HUELINK_FILE_NAME}.rc)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/huelink.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  # The resource compiler's dependencies on the files it embeds are not scanned.
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${HUELINK_MANIFEST};${HUELINK_ICON}")
  add_dependencies(${target} huelink_icon)
endfunction()
