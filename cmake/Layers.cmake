# Each layer of the program is a library of its own that sees only its own headers and those of
# the layers it links. A layer's headers are reachable only through a folder of the build tree
# holding a link to that one source folder, so an include that points upwards, or sideways to a
# layer not linked, is not found and fails the build.
#
#   tq58_layer(target prefix dir SOURCES ... LINKS ...)
# makes <prefix>/X.h, the header X.h of <dir>, visible to target and to whatever links it.
function(tq58_layer target prefix dir)
  cmake_parse_arguments(L "" "" "SOURCES;LINKS" ${ARGN})
  set(root ${CMAKE_BINARY_DIR}/layers/${target})
  get_filename_component(parent ${prefix} DIRECTORY)
  file(MAKE_DIRECTORY ${root}/${parent})
  if(NOT EXISTS ${root}/${prefix} AND NOT IS_SYMLINK ${root}/${prefix})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${dir} ${root}/${prefix} SYMBOLIC)
  endif()
  if(L_SOURCES)
    add_library(${target} STATIC ${L_SOURCES})
    target_include_directories(${target} PUBLIC ${root})
    target_link_libraries(${target} PUBLIC ${L_LINKS} tq58_warnings tq58_sanitizers)
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${root})
    target_link_libraries(${target} INTERFACE ${L_LINKS})
  endif()
endfunction()
