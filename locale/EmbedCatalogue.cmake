# Writes the C++ source that builds a compiled catalogue into the program, as an array of its
# bytes:
#   cmake -DINPUT=tq58.mo -DLANGUAGE=en -DOUTPUT=EmbeddedCatalogue.cpp -P EmbedCatalogue.cmake
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Sixteen to a line (CMake's expressions know no counted repetition).
string(REPEAT "0x[0-9a-f][0-9a-f]," 16 row)
string(REGEX REPLACE "(${row})" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}" "// Generated from ${INPUT} at build time; not to be edited.

#include \"locale/EmbeddedCatalogue.h\"

namespace tq58 {

namespace {

constexpr unsigned char Compiled[] = {
    ${bytes}};

}  // namespace

std::string_view EmbeddedCatalogue(std::string_view language) {
  if (language != \"${LANGUAGE}\") return {};
  return {reinterpret_cast<const char*>(Compiled), sizeof Compiled};
}

}  // namespace tq58
")
