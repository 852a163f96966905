# The window in the cross build for Windows (TQ58_WINDOWS_CORE with TQ58_WINDOWS_QT): Qt built
# for mingw-w64 by scripts/qt-windows.sh, found in its prefix, with the build machine's own Qt
# tools (moc, rcc, uic) of the same version in place of tools for Windows.
if(NOT EXISTS ${TQ58_WINDOWS_QT}/lib/cmake/Qt6/Qt6Config.cmake)
  message(FATAL_ERROR "TQ58_WINDOWS_QT=${TQ58_WINDOWS_QT} holds no Qt for Windows "
                      "(scripts/qt-windows.sh builds it and prints its folder)")
endif()
# The toolchain file looks for the target's libraries under the compiler's folder only.
list(APPEND CMAKE_FIND_ROOT_PATH ${TQ58_WINDOWS_QT})
list(APPEND CMAKE_PREFIX_PATH ${TQ58_WINDOWS_QT})
set(QT_HOST_PATH /usr CACHE PATH "The build machine's Qt, whose tools the cross build runs")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "Their CMake packages")
set(TQ58_BUILD_UI ON CACHE BOOL "" FORCE)

# Where the DLLs a program of this build needs are: Qt's, and the compiler's runtime, which
# Qt's DLLs link (the programs take theirs in; cmake/mingw-w64-x86_64.cmake). Tests find them
# through WINEPATH; the download takes them from there (cmake/WindowsDeploy.cmake).
set(TQ58_WINDOWS_DLL_DIRS ${TQ58_WINDOWS_QT}/bin)
foreach(runtime libstdc++-6.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
    OUTPUT_VARIABLE runtime_file OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${runtime_file}" OR NOT EXISTS "${runtime_file}")
    message(FATAL_ERROR "The compiler has no ${runtime}")
  endif()
  get_filename_component(runtime_dir ${runtime_file} DIRECTORY)
  get_filename_component(runtime_dir ${runtime_dir} REALPATH)
  list(APPEND TQ58_WINDOWS_DLL_DIRS ${runtime_dir})
endforeach()
list(REMOVE_DUPLICATES TQ58_WINDOWS_DLL_DIRS)
# WINEPATH: Windows paths (drive Z: is the root folder), separated by semicolons.
list(TRANSFORM TQ58_WINDOWS_DLL_DIRS PREPEND "Z:" OUTPUT_VARIABLE winepath)
string(REPLACE ";" "\\;" TQ58_WINEPATH "${winepath}")
