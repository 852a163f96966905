#pragma once
// The named fields of the setup block as data: where each lives in the cells, how it is
// decoded, and how it reads in its unit. The command line prints them; anything that shows or
// compares setups by field uses the same table.

#include <cstdint>
#include <span>
#include <string>

namespace tq58 {

struct SetupField {
  const char* name;  // the field's name, as its control is named
  int cell;          // its (first) cell
  enum class Width { Byte, Word, OutTypBits, NoNcBit } width;
  // The value in its unit ("5ms", "40%", "PNP"); from the decoded value.
  std::string (*text)(int value);
};

std::span<const SetupField> SetupFields();
// The field's value decoded from the 32 cells of a setup block.
int FieldValue(const SetupField& field, std::span<const std::uint8_t, 32> cells);

}  // namespace tq58
