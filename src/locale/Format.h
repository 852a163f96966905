#pragma once
// printf-style formatting of the log's format texts. The formats may come from the
// message catalogue, so they are interpreted here, never handed to the C library: a
// conversion without an argument of its kind prints nothing instead of reading garbage.
// Understood: %d %i %u %lu %x %X %s %f %% with flags '-', '0', '+', ' ', width and precision.

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tq58 {

using FormatArg = std::variant<long long, double, std::string>;

std::string Format(std::string_view format, const std::vector<FormatArg>& args);

}  // namespace tq58
