# The device library's headers as a program that uses the installed library includes them
# (cmake -P, at build time): every public header of lib/include/tq58 into OUTPUT/tq58, and the
# few private headers of the library that a public one needs (a Device holds its link by value,
# the operations name the protocol's types) into OUTPUT/tq58/detail/<layer>. A public header
# reaches a private one by its path in the source tree ("../../link/Link.h"); the installed copy
# names it "tq58/detail/link/Link.h" instead. Private headers include one another by their bare
# name, in their own folder, and public ones as "tq58/X.h", both of which hold in the installed
# tree as they are. Any other include of the library's own would not be found there: it stops
# the build, naming the header.
#
#   cmake -DLIB=<source>/lib -DOUTPUT=<folder> -DSTAMP=<file> -P PackageHeaders.cmake

cmake_minimum_required(VERSION 3.22)

foreach(var LIB OUTPUT STAMP)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "PackageHeaders.cmake: ${var} not given")
  endif()
endforeach()

file(REMOVE_RECURSE ${OUTPUT})
set(quoted_include "#[ \t]*include[ \t]*\"([^\"]+)\"")

# The private headers the public ones reach, their own includes followed.
set(queue "")
set(done "")

file(GLOB public_headers ${LIB}/include/tq58/*.h)
foreach(header IN LISTS public_headers)
  get_filename_component(name ${header} NAME)
  file(READ ${header} text)
  string(REGEX MATCHALL "${quoted_include}" includes "${text}")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "${quoted_include}" "\\1" path "${line}")
    if(path MATCHES "^tq58/[A-Za-z0-9_]+\\.h$")
      continue()
    elseif(path MATCHES "^\\.\\./\\.\\./([a-z0-9_]+/[A-Za-z0-9_]+\\.h)$")
      set(private ${CMAKE_MATCH_1})
      string(REPLACE "${line}" "#include \"tq58/detail/${private}\"" text "${text}")
      list(APPEND queue ${private})
    else()
      message(FATAL_ERROR "lib/include/tq58/${name} includes \"${path}\", "
                          "which a program using the installed library cannot find")
    endif()
  endforeach()
  file(WRITE ${OUTPUT}/tq58/${name} "${text}")
endforeach()

while(queue)
  list(POP_FRONT queue private)
  if(private IN_LIST done)
    continue()
  endif()
  list(APPEND done ${private})
  if(NOT EXISTS ${LIB}/${private})
    message(FATAL_ERROR "a public header includes lib/${private}, which does not exist")
  endif()
  get_filename_component(folder ${private} DIRECTORY)
  file(READ ${LIB}/${private} text)
  string(REGEX MATCHALL "${quoted_include}" includes "${text}")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "${quoted_include}" "\\1" path "${line}")
    if(path MATCHES "^tq58/[A-Za-z0-9_]+\\.h$")
      continue()
    elseif(path MATCHES "^[A-Za-z0-9_]+\\.h$")
      list(APPEND queue ${folder}/${path})
    else()
      message(FATAL_ERROR "lib/${private}, which the public headers need, includes \"${path}\", "
                          "which a program using the installed library cannot find")
    endif()
  endforeach()
  file(WRITE ${OUTPUT}/tq58/detail/${private} "${text}")
endwhile()

file(WRITE ${STAMP} "")
