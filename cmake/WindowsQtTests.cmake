# The window's tests in the cross build for Windows (tests/qt), run under wine as one program.
# Qt's DLLs and the compiler's are taken from their folders (WINEPATH), Qt's plugins from
# beside Qt's DLLs; the
# offscreen platform draws with FreeType from the TrueType fonts of a Debian package
# (fonts-dejavu-core), named by their path inside wine (drive Z: is the root folder).
#
# Left out: the cases of the Linux program's store (tq58qtstore, built for the tests' sake),
# which pin its settings file, as the Windows program keeps its preferences in the registry
# (storage/windows); and those of the display check, which is Linux's (elsewhere the
# platform always has its screen, and the program started without one would wait forever).
if(NOT TARGET tq58qtstore)
  add_subdirectory(${PROJECT_SOURCE_DIR}/common/storage/qt ${CMAKE_BINARY_DIR}/common/storage/qt)
endif()
set(TQ58_WINDOWS_FONTS /usr/share/fonts/truetype/dejavu CACHE PATH
  "TrueType fonts for the offscreen platform under wine")
if(NOT EXISTS ${TQ58_WINDOWS_FONTS})
  message(FATAL_ERROR "${TQ58_WINDOWS_FONTS} is missing (scripts/deps-windows.sh installs fonts-dejavu-core)")
endif()
# wine hands no variable beginning with QT_ to the program: the test program sets the fonts'
# folder itself.
target_compile_definitions(tq58_qt_tests PRIVATE TQ58_TEST_FONTDIR="Z:${TQ58_WINDOWS_FONTS}")
add_test(NAME qt.tq58_qt_tests COMMAND tq58_qt_tests --gtest_filter=-QtPreferencesTest.*:DisplayTest.*)
set_tests_properties(qt.tq58_qt_tests PROPERTIES ENVIRONMENT "WINEPATH=${TQ58_WINEPATH}")

# The window on Windows: over the stand-in ftd2xx.dll, and its preferences shared with
# tq58ctl.exe. They change the registry key of simulated sessions, which tq58ctl.exe's cases
# read too: the program runs alone.
# tq58ctl.exe is started as the end-to-end cases start it.
target_sources(tq58_qt_tests PRIVATE WindowOnWindowsTest.cpp
  ${PROJECT_SOURCE_DIR}/tests/endtoend/Subprocess.cpp)
target_include_directories(tq58_qt_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(tq58_qt_tests PRIVATE tq58d2xx tq58winstore)
target_compile_definitions(tq58_qt_tests PRIVATE
  TQ58_STANDIN_DLL="$<TARGET_FILE:tq58_d2xx_standin>" TQ58_CTL="$<TARGET_FILE:tq58ctl>")
add_dependencies(tq58_qt_tests tq58_d2xx_standin tq58ctl)
set_tests_properties(qt.tq58_qt_tests PROPERTIES RUN_SERIAL TRUE)
