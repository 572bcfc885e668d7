# The icon tool's own sources, for the build that links it with the core
# (Linux) and for the one that compiles it for the build machine beside a
# cross-build (app/windows/icon.cmake).
set(makeIconSources
  ${CMAKE_CURRENT_LIST_DIR}/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/png.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ico.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file.cpp)
