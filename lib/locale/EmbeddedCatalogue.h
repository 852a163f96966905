#pragma once
// The compiled catalogues built into the program (generated at build time from locale/*.po).

#include <string_view>

namespace tq58 {

// The MO bytes of the language's built-in catalogue; empty when there is none.
std::string_view EmbeddedCatalogue(std::string_view language);

}  // namespace tq58
