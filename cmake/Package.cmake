# The device library for other programs: what `cmake --install` puts beside the programs, as
# the install component `dev` (and the Debian package libtq58-dev made of it):
#
#   include/tq58/*.h                 the public headers, and in tq58/detail/ the few of the
#                                    library's own that they need (no part of the API)
#   <libdir>/libtq58.a               the library, the simulated bench and libftdi1's adapters in it
#   <libdir>/cmake/tq58/             the CMake package: find_package(tq58), target tq58::tq58
#   <libdir>/pkgconfig/tq58.pc       the same for pkg-config
#   share/doc/libtq58-dev/           the copyright file and the changelog
#
# One archive rather than one per layer: a program links the library as one thing, its layers
# are the library's own business (they may be split or joined without a program noticing), and
# a static archive gives a program only the objects it uses, so one that never names libftdi1's
# adapters takes none of their code. The adapters are in it as libsigrok has its drivers in its
# library, the demo device among them.
#
# The version promises the API of a version (the headers and what they declare): a program
# written against 1.32 builds against every 1.32.x (SameMinorVersion). It does not promise a
# binary interface: the library is static, a program is built again with a new version.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(tq58_dev_dir ${CMAKE_BINARY_DIR}/package)
set(tq58_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/tq58)

# What libtq58.a links, as a program finds it (its config does the same).
pkg_check_modules(tq58_libftdi1 REQUIRED IMPORTED_TARGET libftdi1)

# The objects of the library's layers (those the build's own `tq58` is made of) and of its
# adapters: the simulated bench and libftdi1's.
get_target_property(tq58_layer_objects tq58 SOURCES)
add_library(tq58_dev STATIC ${tq58_layer_objects}
  $<TARGET_OBJECTS:tq58sim> $<TARGET_OBJECTS:tq58ftdi>)
set_target_properties(tq58_dev PROPERTIES OUTPUT_NAME tq58 EXPORT_NAME tq58
  ARCHIVE_OUTPUT_DIRECTORY ${tq58_dev_dir}/lib)
target_include_directories(tq58_dev INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
target_compile_features(tq58_dev INTERFACE cxx_std_20)
target_link_libraries(tq58_dev PRIVATE fmt::fmt PkgConfig::tq58_libftdi1)
# A library built with the sanitizers (the test build) needs their run-time in the program.
set(tq58_pc_link_flags "")
if(TQ58_SANITIZE)
  target_link_options(tq58_dev INTERFACE -fsanitize=address,undefined)
  set(tq58_pc_link_flags " -fsanitize=address,undefined")
endif()

# The headers as installed (cmake/PackageHeaders.cmake), made again when one changes.
file(GLOB_RECURSE tq58_lib_headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/lib/*.h)
add_custom_command(OUTPUT ${tq58_dev_dir}/headers.stamp
  COMMAND ${CMAKE_COMMAND} -DLIB=${PROJECT_SOURCE_DIR}/lib -DOUTPUT=${tq58_dev_dir}/include
    -DSTAMP=${tq58_dev_dir}/headers.stamp -P ${PROJECT_SOURCE_DIR}/cmake/PackageHeaders.cmake
  DEPENDS ${tq58_lib_headers} ${PROJECT_SOURCE_DIR}/cmake/PackageHeaders.cmake
  COMMENT "The device library's headers as a program includes them"
  VERBATIM)
add_custom_target(tq58_dev_headers ALL DEPENDS ${tq58_dev_dir}/headers.stamp)

install(DIRECTORY ${tq58_dev_dir}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  COMPONENT dev)
install(TARGETS tq58_dev EXPORT tq58Targets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
# Installed stripped (the package), the archive keeps its symbols and loses what Debian strips
# from its own static libraries: debug information, the compiler's .comment, time stamps.
if(CMAKE_STRIP)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-debug --remove-section=.comment
        --remove-section=.note --enable-deterministic-archives
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/libtq58.a\"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()" COMPONENT dev)
endif()
install(EXPORT tq58Targets NAMESPACE tq58:: DESTINATION ${tq58_cmake_dir} COMPONENT dev)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/tq58Config.cmake.in
  ${tq58_dev_dir}/tq58Config.cmake INSTALL_DESTINATION ${tq58_cmake_dir})
write_basic_package_version_file(${tq58_dev_dir}/tq58ConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${tq58_dev_dir}/tq58Config.cmake ${tq58_dev_dir}/tq58ConfigVersion.cmake
  DESTINATION ${tq58_cmake_dir} COMPONENT dev)

# tq58.pc names the prefix it is installed under (cmake --install --prefix, or /usr in the
# package), so it is finished as it is installed; the folders below the prefix are known now.
foreach(kind LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE ${CMAKE_INSTALL_${kind}})
    set(TQ58_PC_${kind} ${CMAKE_INSTALL_${kind}})
  else()
    set(TQ58_PC_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}")
  endif()
endforeach()
set(TQ58_PC_PREFIX "@TQ58_PC_PREFIX@")
set(TQ58_PC_LINK_FLAGS "${tq58_pc_link_flags}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/tq58.pc.in ${tq58_dev_dir}/tq58.pc.in @ONLY)
install(CODE "
  set(TQ58_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  configure_file(\"${tq58_dev_dir}/tq58.pc.in\" \"${tq58_dev_dir}/tq58.pc\" @ONLY)"
  COMPONENT dev)
install(FILES ${tq58_dev_dir}/tq58.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT dev)

# The package's copyright file and changelog, as every Debian package has them.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright ${CMAKE_BINARY_DIR}/doc/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/libtq58-dev COMPONENT dev)

# The Debian package of the component (cpack -G DEB, beside the program's: cmake/Install.cmake).
set(CPACK_DEBIAN_DEV_PACKAGE_NAME libtq58-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_SOURCE tq58-manager)
# What the CMake package and tq58.pc find: fmt, libftdi1 and pkg-config itself.
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libfmt-dev, libftdi1-dev, pkgconf")
set(CPACK_DEBIAN_DEV_PACKAGE_SHLIBDEPS OFF)
file(READ ${PROJECT_SOURCE_DIR}/packaging/debian/libtq58-dev.description tq58_dev_description)
set(CPACK_DEBIAN_DEV_DESCRIPTION "${tq58_dev_description}")
