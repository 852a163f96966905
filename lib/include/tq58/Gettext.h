#pragma once
// Message lookup: the German texts are the keys of a language's catalogue; a text without an
// entry is shown as written. Each session owns its Catalogue (App::catalogue, looked up with
// app._("...")), so two sessions in one process never share a language.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "../../locale/MoCatalogue.h"

namespace tq58 {

// The MO bytes of a language's catalogue, or nothing when there is none.
using CatalogueSource = std::function<std::optional<std::string>(std::string_view language)>;

// The catalogues built into the program: English.
std::optional<std::string> BuiltInCatalogue(std::string_view language);

class Catalogue {
 public:
  explicit Catalogue(CatalogueSource source = BuiltInCatalogue) : source_(std::move(source)) {}

  // Chooses the language ("en") and loads its catalogue. A language without one, or with a
  // missing or broken one, leaves every text as written; nothing is reported. Until a
  // language is chosen, too, every text stands for itself.
  void UseLanguage(std::string_view languageCode);
  const std::string& language() const { return language_; }
  // Whether the chosen language's catalogue was read.
  bool loaded() const { return messages_.has_value(); }

  // The translation of a message identifier, or the identifier itself. The match is byte for
  // byte: case, blanks, punctuation and line breaks count.
  std::string Lookup(std::string_view msgid) const;

 private:
  CatalogueSource source_;
  std::string language_;
  std::optional<MoCatalogue> messages_;
};

// A message identifier kept to be looked up later, where a catalogue is at hand: marked so
// that the catalogue check finds it as it finds `Lookup("...")`.
constexpr const char* MessageId(const char* msgid) { return msgid; }

// The built-in English catalogue, for texts made where no session's catalogue reaches (an
// adapter library's explanation of a failed open, which the window shows in English). Loaded
// once, read-only afterwards.
const Catalogue& BuiltInEnglish();

}  // namespace tq58
