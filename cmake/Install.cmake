# What `cmake --install` and the Debian package put where: both programs, the udev rule that
# gives the user logged in at the machine access to the adapters, the desktop entry, the icon,
# the AppStream metainfo, the English catalogue, the man pages (made by help2man from the
# programs' own --help, so that they cannot disagree), the copyright file and the changelog.
# Man pages and changelog go in compressed, without a time stamp in the gzip header so that
# the same sources make the same package.
include(GNUInstallDirs)
find_program(TQ58_GZIP gzip REQUIRED)

set(pkg ${PROJECT_SOURCE_DIR}/packaging)
install(FILES ${pkg}/60-tq58-ftdi.rules DESTINATION lib/udev/rules.d)
install(FILES ${pkg}/tq58-manager.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${pkg}/icons/tq58-manager.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${pkg}/icons/tq58-manager-256.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps RENAME tq58-manager.png)
install(FILES ${pkg}/example.varnelo.TQ58Manager.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The English catalogue, also built into the programs: installed where they look for one
# before they take their own, so a translator can replace it without a rebuild.
install(FILES ${catalogue_mo} DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/en/LC_MESSAGES)

find_program(HELP2MAN help2man)
if(HELP2MAN AND TARGET tq58-manager AND TARGET tq58ctl)
  set(man ${CMAKE_BINARY_DIR}/man)
  add_custom_command(OUTPUT ${man}/tq58-manager.1 ${man}/tq58ctl.1
    COMMAND ${CMAKE_COMMAND} -E make_directory ${man}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
            ${HELP2MAN} --no-info --section=1
            "--name=configure, calibrate and update the TQ58 sensor"
            --output=${man}/tq58-manager.1 $<TARGET_FILE:tq58-manager>
    COMMAND ${HELP2MAN} --no-info --section=1
            "--name=TQ58-Manager operations from the command line"
            --include=${pkg}/tq58ctl.h2m --output=${man}/tq58ctl.1 $<TARGET_FILE:tq58ctl>
    DEPENDS tq58-manager tq58ctl ${pkg}/tq58ctl.h2m
    COMMENT "Man pages from the programs' --help"
    VERBATIM)
  add_custom_command(OUTPUT ${man}/tq58-manager.1.gz ${man}/tq58ctl.1.gz
    COMMAND ${TQ58_GZIP} -9 -n -f -k ${man}/tq58-manager.1 ${man}/tq58ctl.1
    DEPENDS ${man}/tq58-manager.1 ${man}/tq58ctl.1
    VERBATIM)
  add_custom_target(man ALL DEPENDS ${man}/tq58-manager.1.gz ${man}/tq58ctl.1.gz)
  install(FILES ${man}/tq58-manager.1.gz ${man}/tq58ctl.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# The copyright file (machine-readable) and the changelog where Debian keeps them, and the
# lintian override of the one tag that names the system's own spelling.
set(doc ${CMAKE_BINARY_DIR}/doc)
add_custom_command(OUTPUT ${doc}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${doc}
  COMMAND ${CMAKE_COMMAND} -E copy ${pkg}/debian/changelog ${doc}/changelog
  COMMAND ${TQ58_GZIP} -9 -n -f ${doc}/changelog
  DEPENDS ${pkg}/debian/changelog
  VERBATIM)
add_custom_target(changelog ALL DEPENDS ${doc}/changelog.gz)
install(FILES ${pkg}/debian/copyright ${doc}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tq58-manager)
install(FILES ${pkg}/debian/tq58-manager.lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME tq58-manager)

# Installing stripped (cmake --install --strip, and the package): the compiler's .comment
# section goes as well, as Debian's own packages have it.
foreach(program tq58-manager tq58ctl)
  if(TARGET ${program} AND CMAKE_STRIP)
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\"
          COMMAND_ERROR_IS_FATAL ANY)
      endif()")
  endif()
endforeach()

# The screenshot of the metainfo, regenerated from the window itself against the simulated
# device: cmake --build <dir> --target screenshot
if(TARGET tq58-manager)
  add_custom_target(screenshot
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:tq58-manager>
            --simulate --fast --screenshot ${pkg}/screenshot.png
    DEPENDS tq58-manager
    COMMENT "The window's picture for the metainfo: packaging/screenshot.png")
endif()

# cpack -G DEB: tq58-manager_<version>_<arch>.deb, its library dependencies worked out by
# dpkg-shlibdeps from the programs themselves. One package per install component: the
# program's files are those installed without one, the device library's for other programs
# are the component `dev` (cmake/Package.cmake), whose package says its own summary; so each
# package's summary is the first line of its own description.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_PACKAGE_NAME tq58-manager)
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_NAME tq58-manager)
set(CPACK_PACKAGE_VENDOR Varnelo)
set(CPACK_PACKAGE_CONTACT "Varnelo support <support@varnelo.example>")
file(READ ${pkg}/debian/description description)
set(CPACK_DEBIAN_UNSPECIFIED_DESCRIPTION
    "Configure, calibrate and update the TQ58 sensor\n${description}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The programs go in stripped; their debug information stays in the build tree.
set(CPACK_STRIP_FILES ON)
# The window needs a platform plugin, which no program links, so no tool can work it out.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "udev, qt6-qpa-plugins")
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_CONTROL_EXTRA ${pkg}/debian/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
