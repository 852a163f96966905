# The optimised programs (Release, RelWithDebInfo, MinSizeRel: what the package is made from)
# are built with the flags Debian builds its own packages with: dpkg-buildflags with every
# hardening feature, i.e. _FORTIFY_SOURCE, the strong stack protector, format-string checks,
# relocations read-only and bound at start-up, position-independent executables. The build type
# keeps choosing optimisation and debug information (-O and -g are left out). The sanitizer and
# fuzz builds stay as they are: fortified functions would hide from the sanitizers what they
# are there to find.
option(TQ58_HARDEN "Build optimised programs with Debian's hardening flags (dpkg-buildflags)" ON)

set(TQ58_HARDENING_ACTIVE OFF)
if(TQ58_HARDEN AND NOT TQ58_SANITIZE AND NOT TQ58_BUILD_FUZZ)
  find_program(TQ58_DPKG_BUILDFLAGS dpkg-buildflags)
  if(NOT TQ58_DPKG_BUILDFLAGS)
    message(FATAL_ERROR "TQ58_HARDEN needs dpkg-buildflags (package dpkg-dev), "
                        "or configure with -DTQ58_HARDEN=OFF")
  endif()
  set(optimised $<CONFIG:Release,RelWithDebInfo,MinSizeRel>)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
              ${TQ58_DPKG_BUILDFLAGS} --get ${kind}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
      COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-(g.*|O.*)$")
    set(TQ58_HARDENING_${kind} ${flags})
    foreach(flag IN LISTS flags)
      if(kind STREQUAL "LDFLAGS")
        add_link_options("$<${optimised}:${flag}>")
      else()
        add_compile_options("$<${optimised}:${flag}>")
      endif()
    endforeach()
  endforeach()
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  set(TQ58_HARDENING_ACTIVE ON)
  message(STATUS "Hardened optimised build: ${TQ58_HARDENING_CPPFLAGS} "
                 "${TQ58_HARDENING_CXXFLAGS} ${TQ58_HARDENING_LDFLAGS}")
endif()
