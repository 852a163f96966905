# Cross build for 64-bit Windows with Debian's mingw-w64 (package g++-mingw-w64-x86-64-posix):
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The POSIX thread model (std::thread, std::mutex), and the compiler's runtime, the C++ library
# and winpthread linked statically, so that a program runs without any DLL beside it (under
# wine as on a Windows PC). Programs and tests run under wine64 when it is installed.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TQ58_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TQ58_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TQ58_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TQ58_MINGW_TRIPLE}-windres)

# Libraries and headers of the target only; programs (msgfmt, wine) of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${TQ58_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No DLLs of the compiler: libgcc, libstdc++ and winpthread go into the program.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Tests and programs run by the build (ctest, add_test) run under wine64. Debian keeps it out
# of PATH, in the wine folder.
find_program(TQ58_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(TQ58_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TQ58_WINE64})
endif()
