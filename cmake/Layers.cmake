# Each layer of the program is a library of its own that sees only its own headers and those of
# the layers it links. A layer's headers are reachable only through a folder of the build tree
# holding a link to each header of that one source folder, so an include that points upwards, or
# sideways to a layer not linked, is not found and fails the build. A sub-folder of a layer's
# folder is not part of it.
#
#   tq58_layer(target prefix dir [OBJECT] SOURCES ... LINKS ... [PRIVATE_LINKS ...]
#              [PUBLIC_HEADERS X.h ...] [REACH folder/X.h ...])
# makes <prefix>/X.h, the header X.h of <dir>, visible to target and to whatever links it.
#
# The device library (lib/) is made of such layers, OBJECT libraries put together into the one
# static library `tq58`. Its public headers lie together in lib/include/tq58; each of its layers
# names its own (PUBLIC_HEADERS), which it and the layers above it see as "tq58/X.h", and gives
# them alone to a client through <target>_api. The rest of a library layer's folder is private to
# the library. A public header that needs a private one includes it by its path relative to the
# public header's own folder, so a client compiles it without reaching the private header by name;
# a layer's public part is therefore a small header of the build tree that includes the public
# header by its full path, not a link (the folder of a link is the link's own).
#
# REACH names a private header of the library (its path under lib/) that a client layer still
# includes by name: the exceptions, listed where they are made, reached the same way.
# A header of the build tree's folder that the layer no longer has goes (one moved or removed).
function(tq58_layer_forget folder names)
  file(GLOB present RELATIVE ${folder} ${folder}/*.h)
  foreach(name ${present})
    if(NOT name IN_LIST names)
      file(REMOVE ${folder}/${name})
    endif()
  endforeach()
endfunction()

function(tq58_layer target prefix dir)
  cmake_parse_arguments(L "OBJECT" "" "SOURCES;LINKS;PRIVATE_LINKS;PUBLIC_HEADERS;REACH" ${ARGN})
  set(root ${CMAKE_BINARY_DIR}/layers/${target})
  set(own ${root}/own)
  file(MAKE_DIRECTORY ${own}/${prefix})
  file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.h)
  set(names)
  foreach(header ${headers})
    get_filename_component(name ${header} NAME)
    list(APPEND names ${name})
    if(NOT EXISTS ${own}/${prefix}/${name} AND NOT IS_SYMLINK ${own}/${prefix}/${name})
      file(CREATE_LINK ${header} ${own}/${prefix}/${name} SYMBOLIC)
    endif()
  endforeach()
  tq58_layer_forget(${own}/${prefix} "${names}")
  set(include_dirs ${own})

  if(L_PUBLIC_HEADERS)
    set(api ${root}/api)
    foreach(name ${L_PUBLIC_HEADERS})
      set(header ${PROJECT_SOURCE_DIR}/lib/include/tq58/${name})
      if(NOT EXISTS ${header})
        message(FATAL_ERROR "${target}: no public header lib/include/tq58/${name}")
      endif()
      file(CONFIGURE OUTPUT ${api}/tq58/${name} CONTENT "#include \"${header}\"\n")
    endforeach()
    tq58_layer_forget(${api}/tq58 "${L_PUBLIC_HEADERS}")
    list(APPEND include_dirs ${api})
    set_property(GLOBAL APPEND PROPERTY TQ58_PUBLIC_HEADERS ${L_PUBLIC_HEADERS})
    # The layer's public part alone, with the public parts of the library's layers below it.
    add_library(${target}_api INTERFACE)
    target_include_directories(${target}_api INTERFACE ${api})
    foreach(link ${L_LINKS})
      if(TARGET ${link}_api)
        target_link_libraries(${target}_api INTERFACE ${link}_api)
      else()
        target_link_libraries(${target}_api INTERFACE ${link})
      endif()
    endforeach()
  endif()

  if(L_REACH)
    foreach(path ${L_REACH})
      file(CONFIGURE OUTPUT ${root}/reach/${path}
        CONTENT "#include \"${PROJECT_SOURCE_DIR}/lib/${path}\"\n")
    endforeach()
    list(APPEND include_dirs ${root}/reach)
  endif()

  if(L_SOURCES)
    if(L_OBJECT)
      add_library(${target} OBJECT ${L_SOURCES})
    else()
      add_library(${target} STATIC ${L_SOURCES})
    endif()
    target_include_directories(${target} PUBLIC ${include_dirs})
    target_link_libraries(${target} PUBLIC ${L_LINKS} tq58_warnings tq58_sanitizers)
    target_link_libraries(${target} PRIVATE ${L_PRIVATE_LINKS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${include_dirs})
    target_link_libraries(${target} INTERFACE ${L_LINKS})
  endif()
endfunction()
