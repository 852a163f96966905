#pragma once
// Message lookup: the German texts are the keys of the English catalogue. A text without
// an entry is shown as written.

#include <string>
#include <string_view>

namespace tq58 {

// The translation of a message identifier in the language chosen by UseLanguage.
std::string _(std::string_view msgid);

// Chooses the catalogue's language ("en").
void UseLanguage(const std::string& languageCode);

}  // namespace tq58
