/*
 * Parses catalogue text with cJSON, either to look up one device ID or to tell why the text is no
 * catalogue. The file lookup reads the whole text and hands it to the text lookup; the check
 * parses on its own and keeps nothing for a later lookup. Each parse owns its tree through a
 * unique_ptr, so strings are copied out before the tree goes.
 */
#include "idcatalogue/Catalogue.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <memory>

#include "tq58/Gettext.h"
#include "storage/Files.h"

namespace tq58 {

namespace {

struct TreeDeleter {
  void operator()(cJSON* tree) const { cJSON_Delete(tree); }
};

const cJSON* Member(const cJSON* object, const char* name) {
  return cJSON_GetObjectItemCaseSensitive(object, name);
}

// A text member: its string, or empty for a member of another type.
void TakeText(const cJSON* object, const char* name, std::string& field) {
  if (const cJSON* item = Member(object, name))
    field = cJSON_IsString(item) && item->valuestring ? item->valuestring : "";
}

}  // namespace

int LookupCatalogueText(const std::string& json, std::int32_t id, CatalogueEntry& entry) {
  const std::unique_ptr<cJSON, TreeDeleter> root(cJSON_Parse(json.c_str()));
  if (!root) return -1;
  bool found = false;
  const cJSON* ids = Member(root.get(), "IDS");
  if (cJSON_IsArray(ids)) {
    // Array order, the first match wins. Walking the list once keeps a large catalogue
    // linear (indexing each element would walk it again every time).
    const cJSON* element = nullptr;
    cJSON_ArrayForEach(element, ids) {
      const cJSON* number = Member(element, "ID");
      if (!number || number->valueint != id) continue;
      TakeText(element, "TYP", entry.type);
      if (const cJSON* tk = Member(element, "TK")) entry.tk = tk->valueint;
      TakeText(element, "LEGENDE", entry.legend);
      found = true;
      break;
    }
  }
  TakeText(root.get(), "DATE", entry.date);
  return found ? 0 : -1;
}

std::optional<CatalogueFault> CheckCatalogueText(const std::string& json) {
  const char* stop = nullptr;
  const std::unique_ptr<cJSON, TreeDeleter> root(cJSON_ParseWithOpts(json.c_str(), &stop, false));
  if (!root) {
    const char* begin = json.c_str();
    const char* at = stop != nullptr && stop >= begin && stop <= begin + json.size() ? stop : begin;
    return CatalogueFault{CatalogueFault::Kind::NotJson,
                          static_cast<int>(std::count(begin, at, '\n')) + 1};
  }
  if (!cJSON_IsArray(Member(root.get(), "IDS")))
    return CatalogueFault{CatalogueFault::Kind::NoIdList, 0};
  return std::nullopt;
}

const char* CatalogueFaultMessage(CatalogueFault::Kind kind) {
  switch (kind) {
    case CatalogueFault::Kind::NotJson: return MessageId("Der ID-Katalog ist kein JSON");
    case CatalogueFault::Kind::NoIdList:
      return MessageId("Der ID-Katalog enthält keine Liste \"IDS\"");
  }
  // Serves only values outside the enumeration. As the switch has no default case, a compiler can
  // warn when a new Kind has no message here.
  return "?";
}

int LookupCatalogueId(const std::string& path, std::int32_t id, CatalogueEntry& entry) {
  const std::optional<std::string> json = ReadWholeFile(path);
  if (!json) return -1;
  return LookupCatalogueText(*json, id, entry);
}

}  // namespace tq58
