# Each layer of the program is a library of its own that sees only its own headers and those of
# the layers it links. A layer's headers are reachable only through a folder of the build tree
# holding a link to each header of that one source folder, so an include that points upwards, or sideways to a
# layer not linked, is not found and fails the build. A sub-folder of a layer's folder is not
# part of it.
#
#   tq58_layer(target prefix dir SOURCES ... LINKS ...)
# makes <prefix>/X.h, the header X.h of <dir>, visible to target and to whatever links it.
function(tq58_layer target prefix dir)
  cmake_parse_arguments(L "" "" "SOURCES;LINKS" ${ARGN})
  set(root ${CMAKE_BINARY_DIR}/layers/${target})
  # A link per header, not one to the folder: a sub-folder is a layer of its own, reachable
  # only by the layers that link it. (Earlier build trees linked the folder; that link goes.)
  if(IS_SYMLINK ${root}/${prefix})
    file(REMOVE ${root}/${prefix})
  endif()
  file(MAKE_DIRECTORY ${root}/${prefix})
  file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.h)
  foreach(header ${headers})
    get_filename_component(name ${header} NAME)
    if(NOT EXISTS ${root}/${prefix}/${name} AND NOT IS_SYMLINK ${root}/${prefix}/${name})
      file(CREATE_LINK ${header} ${root}/${prefix}/${name} SYMBOLIC)
    endif()
  endforeach()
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
