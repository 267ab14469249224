# brannoc_library(NAME TYPE DIR...): a library of every .cpp under the folders
# (plus an empty unit, so a library exists before its folders are filled).
function(brannoc_library name type)
  set(sources ${CMAKE_SOURCE_DIR}/cmake/Empty.cpp)
  foreach(dir ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    # Sources of a loadable module (a folder named gtk) are built on their own.
    list(FILTER found EXCLUDE REGEX "/gtk/[^/]*\\.cpp$")
    list(APPEND sources ${found})
  endforeach()
  add_library(${name} ${type} ${sources})
endfunction()
