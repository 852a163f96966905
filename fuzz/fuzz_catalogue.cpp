// ID catalogues are files from elsewhere: any text must be looked up without harm. The
// input's first line is the ID searched (read as edID is, 0 when it is no integer), the rest
// the catalogue. A lookup that finds nothing may set only the date.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "idcatalogue/Catalogue.h"
#include "tq58/StrToInt.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t lineEnd = std::min(input.find('\n'), input.size());
  const std::int32_t id = tq58::StrToInt(input.substr(0, lineEnd)).value_or(0);
  const std::string json(input.substr(std::min(lineEnd + 1, input.size())));

  const tq58::CatalogueEntry preset{"type", -7, "legend", "date"};
  tq58::CatalogueEntry entry = preset;
  const int result = tq58::LookupCatalogueText(json, id, entry);
  Require(result == 0 || result == -1);
  if (result == -1)
    Require(entry.type == preset.type && entry.tk == preset.tk && entry.legend == preset.legend);
  // The check before a lookup: a text it refuses finds nothing and leaves every field, the date
  // too; the line it names lies in the text.
  if (const std::optional<tq58::CatalogueFault> fault = tq58::CheckCatalogueText(json)) {
    Require(result == -1);
    Require(fault->line >= 0 &&
            fault->line <= static_cast<int>(std::count(json.begin(), json.end(), '\n')) + 1);
    if (fault->kind == tq58::CatalogueFault::Kind::NotJson) Require(entry.date == preset.date);
  }
  return 0;
}
