# The DLLs a Windows program needs, put beside it: the programs' and plugins' import tables
# (x86_64-w64-mingw32-objdump -p) walked, and each DLL named there that one of the folders holds
# (Qt's, the compiler's) copied and walked in turn, until nothing new is named. A DLL no folder
# holds is Windows's own (KERNEL32.dll, msvcrt.dll, ...). The plugins the program loads go into
# their folders beside it (platforms\qwindows.dll), where Qt looks for them.
#
#   cmake -DOBJDUMP=... -DDESTINATION=dir -DPROGRAMS="a.exe|b.exe" -DDIRS="dir|dir"
#         -DPLUGIN_DIR=qt/plugins -DPLUGINS="platforms/qwindows.dll|..." -DSTRIP=...
#         -P WindowsDeploy.cmake
# Every file copied goes in without its symbol table; the list of what was taken is written to
# DESTINATION/../deployed.txt.
cmake_minimum_required(VERSION 3.22)

foreach(required OBJDUMP DESTINATION PROGRAMS DIRS)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "WindowsDeploy.cmake needs ${required}")
  endif()
endforeach()

foreach(list PROGRAMS DIRS PLUGINS)
  string(REPLACE "|" ";" ${list} "${${list}}")
endforeach()

# The DLL names a PE file imports, as written in it.
function(imports_of file out)
  execute_process(COMMAND ${OBJDUMP} -p ${file} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} cannot read ${file}")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\r\n]+" lines "${dump}")
  set(names "")
  foreach(line ${lines})
    string(REGEX REPLACE "^DLL Name: " "" name "${line}")
    string(STRIP "${name}" name)
    list(APPEND names ${name})
  endforeach()
  set(${out} ${names} PARENT_SCOPE)
endfunction()

# The file of that DLL name in the first folder that holds it (Windows compares names without
# regard to case), or empty.
function(find_dll name out)
  string(TOLOWER "${name}" wanted)
  foreach(dir ${DIRS})
    file(GLOB candidates LIST_DIRECTORIES false "${dir}/*.dll" "${dir}/*.DLL")
    foreach(candidate ${candidates})
      get_filename_component(candidate_name ${candidate} NAME)
      string(TOLOWER "${candidate_name}" candidate_name)
      if(candidate_name STREQUAL wanted)
        set(${out} ${candidate} PARENT_SCOPE)
        return()
      endif()
    endforeach()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

function(take source target)
  get_filename_component(folder ${target} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  if(STRIP)
    execute_process(COMMAND ${STRIP} --strip-all -o ${target} ${source} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${STRIP} cannot strip ${source}")
    endif()
  else()
    file(COPY_FILE ${source} ${target})
  endif()
endfunction()

set(queue ${PROGRAMS})
set(taken "")
foreach(plugin ${PLUGINS})
  if(NOT EXISTS ${PLUGIN_DIR}/${plugin})
    message(FATAL_ERROR "The plugin ${PLUGIN_DIR}/${plugin} is missing")
  endif()
  take(${PLUGIN_DIR}/${plugin} ${DESTINATION}/${plugin})
  list(APPEND queue ${PLUGIN_DIR}/${plugin})
  list(APPEND taken ${plugin})
endforeach()

set(seen "")
while(queue)
  list(POP_FRONT queue file)
  imports_of(${file} names)
  foreach(name ${names})
    string(TOLOWER "${name}" key)
    if(key IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${key})
    find_dll(${name} found)
    if(found)
      get_filename_component(found_name ${found} NAME)
      take(${found} ${DESTINATION}/${found_name})
      list(APPEND queue ${found})
      list(APPEND taken ${found_name})
    endif()
  endforeach()
endwhile()

list(SORT taken CASE INSENSITIVE)
list(JOIN taken "\n" listing)
get_filename_component(parent ${DESTINATION} DIRECTORY)
file(WRITE ${parent}/deployed.txt "${listing}\n")
