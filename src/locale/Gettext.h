#pragma once
// Message lookup: the German texts are the keys of the English catalogue. A text without
// an entry is shown as written.

#include <string>
#include <string_view>

namespace tq58 {

// The translation of a message identifier in the language chosen by UseLanguage.
std::string _(std::string_view msgid);

}  // namespace tq58

namespace tq58 {

class Form;

// Chooses the catalogue's language ("en").
void UseLanguage(const std::string& languageCode);
// Replaces every text of the form and its controls by its translation, once: captions,
// hints, edit texts, list items, dialog filters and default extensions.
void TranslateComponent(Form& form);

}  // namespace tq58
