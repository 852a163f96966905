#include "tq58/Gettext.h"

#include "locale/EmbeddedCatalogue.h"

namespace tq58 {

std::optional<std::string> BuiltInCatalogue(std::string_view language) {
  const std::string_view bytes = EmbeddedCatalogue(language);
  if (bytes.empty()) return std::nullopt;
  return std::string(bytes);
}

void Catalogue::UseLanguage(std::string_view languageCode) {
  language_ = std::string(languageCode);
  messages_.reset();
  if (!source_) return;
  if (const std::optional<std::string> bytes = source_(languageCode))
    messages_ = MoCatalogue::Read(*bytes);
}

std::string Catalogue::Lookup(std::string_view msgid) const {
  if (messages_)
    if (const std::string* translation = messages_->Find(msgid)) return *translation;
  return std::string(msgid);
}

const Catalogue& BuiltInEnglish() {
  static const Catalogue english = [] {
    Catalogue catalogue;
    catalogue.UseLanguage("en");
    return catalogue;
  }();
  return english;
}

}  // namespace tq58
