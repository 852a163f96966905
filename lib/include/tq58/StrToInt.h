#pragma once
// Text to a 32-bit integer as the platform's runtime converts it (StrToInt, and the settings
// file's integers, which its INI class reads the same way). Shared by the settings file and
// the ID transfer, so that both take exactly the same texts.
//
// Accepted: leading blanks; one sign '+' or '-'; decimal digits, or hexadecimal digits after
// '$', 'x', 'X', "0x" or "0X". Refused: an empty text, a sign or prefix without digits, any
// character after the digits (a trailing blank included), a decimal value outside the 32-bit
// range. Hexadecimal takes up to 32 bits and wraps: "$FFFFFFFF" is -1.

#include <cstdint>
#include <optional>
#include <string_view>

namespace tq58 {

std::optional<std::int32_t> StrToInt(std::string_view text);

}  // namespace tq58
