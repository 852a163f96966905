#include "identity/Catalogue.h"

#include <cjson/cJSON.h>

#include <filesystem>
#include <fstream>
#include <memory>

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

std::optional<std::string> ReadCatalogueFile(const std::string& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes;
  char buffer[8192];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
    bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
  if (in.bad()) return std::nullopt;
  return bytes;
}

int LookupCatalogueId(const std::string& path, std::int32_t id, CatalogueEntry& entry) {
  const std::optional<std::string> json = ReadCatalogueFile(path);
  if (!json) return -1;
  return LookupCatalogueText(*json, id, entry);
}

}  // namespace tq58
