# The download for Windows users: tq58ctl.exe, the English catalogue where the program looks for
# it (locale beside the program) and a short README, zipped into one folder of that name. The
# program goes in without its symbol table. With the window (cmake/WindowsQt.cmake) the download
# is the window's, and holds tq58-manager.exe too, with the DLLs and plugins it needs beside it
# (cmake/WindowsDeploy.cmake).
if(TQ58_BUILD_UI)
  set(windows_zip_name tq58-manager-${PROJECT_VERSION}-windows-x64)
else()
  set(windows_zip_name tq58ctl-${PROJECT_VERSION}-windows-x64)
endif()
set(windows_zip_stage ${CMAKE_BINARY_DIR}/zip/${windows_zip_name})
set(windows_zip ${CMAKE_BINARY_DIR}/${windows_zip_name}.zip)
set(windows_zip_window "")
set(windows_zip_window_depends "")
if(TQ58_BUILD_UI)
  # The window, and what its import tables and those of the plugins it loads (the Windows
  # platform, the Windows style) name from Qt's and the compiler's folders.
  find_program(TQ58_OBJDUMP ${TQ58_MINGW_TRIPLE}-objdump REQUIRED)
  # Lists go to the script with '|' between their items (this command is a list itself).
  string(REPLACE ";" "|" windows_dll_dirs "${TQ58_WINDOWS_DLL_DIRS}")
  set(windows_zip_window
    COMMAND ${CMAKE_STRIP} --strip-all -o ${windows_zip_stage}/tq58-manager.exe $<TARGET_FILE:tq58-manager>
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${TQ58_OBJDUMP} -DSTRIP=${CMAKE_STRIP}
      -DDESTINATION=${windows_zip_stage} "-DPROGRAMS=$<TARGET_FILE:tq58-manager>"
      -DDIRS=${windows_dll_dirs} -DPLUGIN_DIR=${TQ58_WINDOWS_QT}/plugins
      -DPLUGINS=platforms/qwindows.dll|styles/qwindowsvistastyle.dll
      -P ${PROJECT_SOURCE_DIR}/cmake/WindowsDeploy.cmake)
  set(windows_zip_window_depends tq58-manager ${PROJECT_SOURCE_DIR}/cmake/WindowsDeploy.cmake)
endif()
add_custom_command(OUTPUT ${windows_zip}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/zip
  COMMAND ${CMAKE_COMMAND} -E make_directory ${windows_zip_stage}/locale/en/LC_MESSAGES
  COMMAND ${CMAKE_STRIP} --strip-all -o ${windows_zip_stage}/tq58ctl.exe $<TARGET_FILE:tq58ctl>
  COMMAND ${CMAKE_COMMAND} -E copy ${catalogue_mo} ${windows_zip_stage}/locale/en/LC_MESSAGES/
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/windows/README.txt ${windows_zip_stage}/
  ${windows_zip_window}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${windows_zip}
  COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR}/zip
    ${CMAKE_COMMAND} -E tar cf ${windows_zip} --format=zip ${windows_zip_name}
  DEPENDS tq58ctl ${windows_zip_window_depends} ${catalogue_mo} ${PROJECT_SOURCE_DIR}/packaging/windows/README.txt
  VERBATIM)
add_custom_target(tq58ctl_zip ALL DEPENDS ${windows_zip})
