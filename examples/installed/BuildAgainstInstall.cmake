# read_device as someone else's program builds it: against the device library installed from
# this build (cmake --install --component dev) into a folder of its own, or against the
# library's Debian package unpacked, in an empty folder outside the build, once with
# find_package(tq58) and once with pkg-config and the compiler alone; each program then runs
# against the simulated bench on virtual time.
#
#   cmake -DBUILD=<build> -DSOURCE=<source> -DCXX=<compiler> -DGENERATOR=<generator>
#         -DMAKE_PROGRAM=<ninja> -DVERSION=<x.y> [-DPACKAGE=<libtq58-dev .deb>]
#         -P BuildAgainstInstall.cmake

cmake_minimum_required(VERSION 3.22)

foreach(var BUILD SOURCE CXX GENERATOR MAKE_PROGRAM VERSION)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "BuildAgainstInstall.cmake: ${var} not given")
  endif()
endforeach()

# A scratch folder of its own, outside the source and the build.
if(DEFINED ENV{TMPDIR} AND IS_DIRECTORY "$ENV{TMPDIR}")
  set(scratch_root "$ENV{TMPDIR}")
else()
  set(scratch_root /tmp)
endif()
string(RANDOM LENGTH 12 token)
set(work ${scratch_root}/tq58-installed-${token})
file(MAKE_DIRECTORY ${work})
set(prefix ${work}/prefix)

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}\n${err}\n(kept: ${work})")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

# The program's output: the three lines read_device prints from a read-out of the simulated
# device with port ID 1.
function(check_program program)
  execute_process(COMMAND ${program} --simulate --fast
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT out MATCHES "^device ID: 4660\nW1Min: [0-9]+%\nADC: [0-9]+\n$")
    message(FATAL_ERROR "${program} --simulate --fast: status ${status}, printed\n${out}\n"
                        "log:\n${err}\n(kept: ${work})")
  endif()
endfunction()

if(DEFINED PACKAGE)
  # The package names its prefix (/usr): pkg-config finds it below the folder it is unpacked in.
  run("dpkg-deb -x ${PACKAGE}" dpkg-deb -x ${PACKAGE} ${work}/root)
  set(prefix ${work}/root/usr)
  set(ENV{PKG_CONFIG_SYSROOT_DIR} ${work}/root)
else()
  run("cmake --install --component dev"
    ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix} --component dev)
endif()

# What the component installs, and nothing of the programs.
file(GLOB public_headers RELATIVE ${SOURCE}/lib/include/tq58 ${SOURCE}/lib/include/tq58/*.h)
foreach(header IN LISTS public_headers)
  if(NOT EXISTS ${prefix}/include/tq58/${header})
    message(FATAL_ERROR "the public header tq58/${header} is not installed (kept: ${work})")
  endif()
endforeach()
# In the library folder (lib, or lib/<multiarch>): the archive, the CMake package, tq58.pc.
foreach(row "archive|libtq58.a|" "config|tq58Config.cmake|cmake/tq58/"
    "config_version|tq58ConfigVersion.cmake|cmake/tq58/" "pc|tq58.pc|pkgconfig/")
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 var)
  list(GET row 1 name)
  list(GET row 2 folder)
  file(GLOB_RECURSE ${var} ${prefix}/lib*/${name})
  list(LENGTH ${var} count)
  if(NOT count EQUAL 1 OR NOT ${var} MATCHES "^${prefix}/lib(/[a-z0-9_-]+)?/${folder}${name}$")
    message(FATAL_ERROR "installed ${name}: '${${var}}', one in lib*/${folder} expected "
                        "(kept: ${work})")
  endif()
endforeach()
foreach(program_file bin share/applications share/man)
  if(EXISTS ${prefix}/${program_file})
    message(FATAL_ERROR "the component dev installs ${program_file} (kept: ${work})")
  endif()
endforeach()

# Nothing installed points back into the source or the build: the program would build against
# them instead of what the package holds.
file(GLOB_RECURSE text_files ${prefix}/include/* ${prefix}/lib*/cmake/* ${prefix}/lib*/pkgconfig/*)
foreach(file IN LISTS text_files)
  file(READ ${file} text)
  foreach(folder ${SOURCE} ${BUILD})
    string(FIND "${text}" "${folder}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${file} names ${folder} (kept: ${work})")
    endif()
  endforeach()
endforeach()

# With find_package: the README's CMakeLists.txt.
set(project ${work}/with-cmake)
file(MAKE_DIRECTORY ${project})
file(COPY ${SOURCE}/examples/read_device.cpp DESTINATION ${project})
file(WRITE ${project}/CMakeLists.txt "cmake_minimum_required(VERSION 3.22)
project(read_device CXX)
find_package(tq58 ${VERSION} REQUIRED)
add_executable(read_device read_device.cpp)
target_link_libraries(read_device PRIVATE tq58::tq58)
")
run("configuring the program with find_package(tq58)"
  ${CMAKE_COMMAND} -S ${project} -B ${project}/build -G ${GENERATOR}
  -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} -DCMAKE_CXX_COMPILER=${CXX}
  -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
run("building the program with find_package(tq58)" ${CMAKE_COMMAND} --build ${project}/build)
# The library's headers it was compiled with all come from the installed include/tq58.
run("ninja -t deps" ${MAKE_PROGRAM} -C ${project}/build -t deps)
string(REGEX MATCHALL "[^ \n]*/tq58/[^ \n]*\\.h" used "${run_output}")
if(NOT used)
  message(FATAL_ERROR "the program's dependencies name no tq58/ header:\n${run_output}")
endif()
foreach(header IN LISTS used)
  file(REAL_PATH ${header} header)
  file(REAL_PATH ${prefix}/include/tq58 installed)
  string(FIND "${header}" "${installed}/" at)
  if(NOT at EQUAL 0)
    message(FATAL_ERROR "the program was compiled with ${header}, "
                        "not from ${prefix}/include/tq58 (kept: ${work})")
  endif()
endforeach()
check_program(${project}/build/read_device)

# The version promises the API of its own minor version: a program that asks for an older one
# is not given this one.
string(REGEX MATCH "^([0-9]+)\\.([0-9]+)" _ "${VERSION}")
math(EXPR older_minor "${CMAKE_MATCH_2} - 1")
set(older_version ${CMAKE_MATCH_1}.${older_minor})
if(older_minor GREATER_EQUAL 0)
  set(older ${work}/older)
  file(MAKE_DIRECTORY ${older})
  file(WRITE ${older}/CMakeLists.txt "cmake_minimum_required(VERSION 3.22)
project(older NONE)
find_package(tq58 ${older_version} REQUIRED)
")
  get_filename_component(config_dir ${config} DIRECTORY)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${older} -B ${older}/build -G ${GENERATOR}
      -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} -Dtq58_DIR=${config_dir}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(status EQUAL 0 OR NOT err MATCHES "requested version \"${older_version}\"")
    message(FATAL_ERROR "find_package(tq58 ${older_version}) took ${VERSION} "
                        "(status ${status}):\n${err}\n(kept: ${work})")
  endif()
endif()

# With pkg-config and the compiler alone.
set(plain ${work}/with-pkg-config)
file(MAKE_DIRECTORY ${plain})
file(COPY ${SOURCE}/examples/read_device.cpp DESTINATION ${plain})
get_filename_component(pc_dir ${pc} DIRECTORY)
set(ENV{PKG_CONFIG_PATH} ${pc_dir})
find_program(PKG_CONFIG pkg-config REQUIRED)
run("pkg-config --cflags --libs tq58" ${PKG_CONFIG} --cflags --libs tq58)
separate_arguments(flags UNIX_COMMAND "${run_output}")
run("compiling the program with pkg-config's flags"
  ${CXX} -std=c++20 -Wall -Wextra -Werror ${plain}/read_device.cpp -o ${plain}/read_device ${flags})
check_program(${plain}/read_device)

# Every installed public header compiles with what is installed, not only those the program
# includes.
set(every_header "")
foreach(header IN LISTS public_headers)
  string(APPEND every_header "#include \"tq58/${header}\"\n")
endforeach()
file(WRITE ${plain}/every_header.cpp "${every_header}")
run("compiling every installed public header"
  ${CXX} -std=c++20 -Wall -Wextra -Werror -fsyntax-only ${plain}/every_header.cpp ${flags})

file(REMOVE_RECURSE ${work})
