# The build for Windows (TQ58_WINDOWS_CORE): the layers without a toolkit, the simulated bench,
# tq58ctl and their tests; no Qt, no libftdi1. Made with mingw-w64 (cmake/mingw-w64-x86_64.cmake)
# on Debian, which has no packages of our libraries for it, so the targets the other lists link
# are made here:
#   fmt::fmt, CLI11::CLI11, PkgConfig::SIMPLEINI,
#   PkgConfig::TOMLPLUSPLUS                       the Debian headers, used header-only;
#   PkgConfig::CJSON                              cJSON built from the unpacked source package
#                                                 in TQ58_CJSON_SOURCE (scripts/test-windows.sh
#                                                 fetches it into the build tree);
#   ZLIB::ZLIB                                    zlib of libz-mingw-w64-dev, linked statically;
#   GTest::gtest, GTest::gmock, GTest::gtest_main GoogleTest from its sources (package googletest).
set(TQ58_HOST_INCLUDE_DIR /usr/include CACHE PATH "Where the Debian headers of CLI11, fmt and SimpleIni are")
set(TQ58_CJSON_SOURCE "" CACHE PATH "cJSON's unpacked source (the folder holding cJSON.c)")
set(TQ58_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")

# Only the header-only libraries' folders, never the whole host include folder: its C library
# headers are not the target's.
set(host_headers ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${host_headers})
foreach(entry CLI fmt SimpleIni.h toml++)
  if(NOT EXISTS ${TQ58_HOST_INCLUDE_DIR}/${entry})
    message(FATAL_ERROR "${TQ58_HOST_INCLUDE_DIR}/${entry} is missing (scripts/deps.sh installs it)")
  endif()
  if(NOT EXISTS ${host_headers}/${entry})
    file(CREATE_LINK ${TQ58_HOST_INCLUDE_DIR}/${entry} ${host_headers}/${entry} SYMBOLIC)
  endif()
endforeach()

# Imported targets: their include folders are system folders, outside the warnings.
add_library(fmt::fmt INTERFACE IMPORTED)
set_target_properties(fmt::fmt PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${host_headers}
  INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY=1)
add_library(CLI11::CLI11 INTERFACE IMPORTED)
set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${host_headers})
# Debian's SimpleIni.h keeps its templates' bodies behind SI_IMPLEMENTATION (its library holds
# them made with ICU's converter); here they are made where the header is used.
add_library(PkgConfig::SIMPLEINI INTERFACE IMPORTED)
set_target_properties(PkgConfig::SIMPLEINI PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${host_headers}
  INTERFACE_COMPILE_DEFINITIONS SI_IMPLEMENTATION)

add_library(PkgConfig::TOMLPLUSPLUS INTERFACE IMPORTED)
set_target_properties(PkgConfig::TOMLPLUSPLUS PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${host_headers}
  INTERFACE_COMPILE_DEFINITIONS TOML_HEADER_ONLY=1)

# cJSON: its one source file, as C, included as <cjson/cJSON.h>; a static library exports
# nothing from the program.
if(NOT EXISTS ${TQ58_CJSON_SOURCE}/cJSON.c)
  message(FATAL_ERROR "TQ58_CJSON_SOURCE must name cJSON's unpacked source (apt-get source cjson)")
endif()
enable_language(C)
set(cjson_include ${CMAKE_BINARY_DIR}/cjson/include)
file(MAKE_DIRECTORY ${cjson_include}/cjson)
file(CREATE_LINK ${TQ58_CJSON_SOURCE}/cJSON.h ${cjson_include}/cjson/cJSON.h SYMBOLIC)
add_library(tq58_cjson STATIC ${TQ58_CJSON_SOURCE}/cJSON.c)
target_compile_definitions(tq58_cjson PUBLIC CJSON_HIDE_SYMBOLS)
target_include_directories(tq58_cjson SYSTEM PUBLIC ${cjson_include})
add_library(PkgConfig::CJSON ALIAS tq58_cjson)

find_path(TQ58_ZLIB_INCLUDE zlib.h REQUIRED)
find_library(TQ58_ZLIB_STATIC NAMES libz.a REQUIRED)
add_library(ZLIB::ZLIB STATIC IMPORTED)
set_target_properties(ZLIB::ZLIB PROPERTIES IMPORTED_LOCATION ${TQ58_ZLIB_STATIC}
  INTERFACE_INCLUDE_DIRECTORIES ${TQ58_ZLIB_INCLUDE})

if(TQ58_BUILD_TESTS)
  # Built with the cross compiler; its headers are system headers, as the installed ones are
  # on Linux.
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  add_subdirectory(${TQ58_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()

# The window too, when Qt for Windows is given.
if(TQ58_WINDOWS_QT)
  include(${CMAKE_CURRENT_LIST_DIR}/WindowsQt.cmake)
endif()
