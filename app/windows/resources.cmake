# huelink.exe's manifest, icon and version resource, compiled by the
# toolchain's resource compiler. The version follows project(... VERSION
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
configure_file(${CMAKE_CURRENT_LIST_DIR}/huelink.rc.in ${CMAKE_BINARY_DIR}/huelink.rc @ONLY)
target_sources(huelink PRIVATE ${CMAKE_BINARY_DIR}/huelink.rc)
# The resource compiler's dependencies on the files it embeds are not scanned.
set_source_files_properties(${CMAKE_BINARY_DIR}/huelink.rc PROPERTIES OBJECT_DEPENDS
                            "${HUELINK_MANIFEST};${HUELINK_ICON}")
add_dependencies(huelink huelink_icon)
