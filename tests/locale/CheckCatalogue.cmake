# Every text the program looks up (`_("...")`, `Lookup("...")`, an identifier kept for later,
# `MessageId("...")`, and the device library's log lines, `LogLine::Msg("...")` and
# `Log("...")`) has an English entry in the catalogue, apart from the few that are shown in
# German on purpose:
#   cmake -DXGETTEXT=... -DMSGGREP=... -DMSGCMP=... -DPO=tq58.po -DSOURCE_DIR=.
#         "-DFOLDERS=lib;common;apps" -DWORK_DIR=... -P CheckCatalogue.cmake
set(sources)
foreach(folder ${FOLDERS})
  file(GLOB_RECURSE found RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${folder}/*.cpp"
    "${SOURCE_DIR}/${folder}/*.h")
  list(APPEND sources ${found})
endforeach()
list(SORT sources)
file(MAKE_DIRECTORY "${WORK_DIR}")
execute_process(
  COMMAND "${XGETTEXT}" --from-code=UTF-8 --keyword=_ --keyword=Lookup --keyword=MessageId
          --keyword=Msg --keyword=Log -o "${WORK_DIR}/used.pot" ${sources}
  WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE failed ERROR_VARIABLE noise)
if(failed)
  message(FATAL_ERROR "xgettext failed")
endif()
# The port lines, the block lines of an update, the caption's program name and the
# continuous read-out's markers stay German.
execute_process(
  COMMAND "${MSGGREP}" --invert-match --msgid --extended-regexp
          -e "^(Block ok|Block %d von %d|%d\\. port-ID: %lu|TQ58-Manager V|Q|-)$"
          -o "${WORK_DIR}/needed.pot" "${WORK_DIR}/used.pot"
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "msggrep failed")
endif()
execute_process(
  COMMAND "${MSGCMP}" --use-untranslated "${PO}" "${WORK_DIR}/needed.pot"
  RESULT_VARIABLE missing ERROR_VARIABLE report)
# Lines quoted are those of ${WORK_DIR}/needed.pot.
if(missing)
  string(REGEX REPLACE "[^\n]*warning: this message is not used\n+" "" report "${report}")
  message(FATAL_ERROR "Texts looked up without an English entry in ${PO}:\n${report}")
endif()
