# The download for Windows users: tq58ctl.exe, the English catalogue where the program looks for
# it (locale beside the program) and a short README, zipped into one folder of that name. The
# program goes in without its symbol table.
set(windows_zip_name tq58ctl-${PROJECT_VERSION}-windows-x64)
set(windows_zip_stage ${CMAKE_BINARY_DIR}/zip/${windows_zip_name})
set(windows_zip ${CMAKE_BINARY_DIR}/${windows_zip_name}.zip)
add_custom_command(OUTPUT ${windows_zip}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/zip
  COMMAND ${CMAKE_COMMAND} -E make_directory ${windows_zip_stage}/locale/en/LC_MESSAGES
  COMMAND ${CMAKE_STRIP} --strip-all -o ${windows_zip_stage}/tq58ctl.exe $<TARGET_FILE:tq58ctl>
  COMMAND ${CMAKE_COMMAND} -E copy ${catalogue_mo} ${windows_zip_stage}/locale/en/LC_MESSAGES/
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/windows/README.txt ${windows_zip_stage}/
  COMMAND ${CMAKE_COMMAND} -E rm -f ${windows_zip}
  COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR}/zip
    ${CMAKE_COMMAND} -E tar cf ${windows_zip} --format=zip ${windows_zip_name}
  DEPENDS tq58ctl ${catalogue_mo} ${PROJECT_SOURCE_DIR}/packaging/windows/README.txt
  VERBATIM)
add_custom_target(tq58ctl_zip ALL DEPENDS ${windows_zip})
