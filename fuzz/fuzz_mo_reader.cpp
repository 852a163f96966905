// A catalogue file is outside input: a user may put one beside the program. Any bytes must be
// read safely, and a catalogue that is taken must answer lookups and fill its formats safely.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tq58/Format.h"
#include "tq58/Gettext.h"
#include "locale/MoCatalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::optional<tq58::MoCatalogue> mo = tq58::MoCatalogue::Read(bytes);
  if (!mo) return 0;
  for (const auto& [id, text] : mo->entries()) {
    (void)tq58::Format(text, {4660LL, std::string(id)});
  }
  tq58::Catalogue catalogue(
      [&bytes](std::string_view) { return std::optional<std::string>(bytes); });
  catalogue.UseLanguage("en");
  (void)tq58::Format(catalogue.Lookup("Mit Gerät verbunden. ID: %d"), {4660LL});
  return 0;
}
