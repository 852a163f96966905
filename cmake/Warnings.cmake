# The project's warning set. Errors only with TQ58_WERROR, which the test command and CI switch
# on: someone building the program with another compiler should not be stopped by a new warning.
add_library(tq58_warnings INTERFACE)
target_compile_options(tq58_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
  -Wunused -Woverloaded-virtual -Wconversion -Wsign-conversion
  -Wdouble-promotion -Wformat=2)
if(TQ58_WERROR)
  target_compile_options(tq58_warnings INTERFACE -Werror)
endif()
# GCC 12 reports std::string concatenation at -O2 and above as an overlapping memcpy
# (-Wrestrict), a false positive of that compiler's optimiser.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(tq58_warnings INTERFACE -Wno-restrict)
endif()
