/*
 * Builds one cJSON tree member by member and prints it, indented or on a single line. root_ owns
 * the tree and frees it through Deleter; whatever is added or adopted belongs to it from then on.
 * Error adds its member once and keeps the reason, so callers can read it back without searching
 * the tree.
 */
#include "tq58ctl/JsonOut.h"

#include <cjson/cJSON.h>

namespace tq58 {

void JsonOut::Deleter::operator()(cJSON* json) const { cJSON_Delete(json); }

JsonOut::JsonOut() : root_(cJSON_CreateObject()) {}
JsonOut::~JsonOut() = default;

void JsonOut::Number(const char* name, double value) {
  cJSON_AddNumberToObject(root_.get(), name, value);
}

// The value is passed as a C string, so it ends at its first null character.
void JsonOut::Text(const char* name, const std::string& value) {
  cJSON_AddStringToObject(root_.get(), name, value.c_str());
}

void JsonOut::Flag(const char* name, bool value) { cJSON_AddBoolToObject(root_.get(), name, value); }

void JsonOut::Lines(const char* name, const std::vector<std::string>& lines) {
  cJSON* array = cJSON_AddArrayToObject(root_.get(), name);
  for (const std::string& line : lines) cJSON_AddItemToArray(array, cJSON_CreateString(line.c_str()));
}

void JsonOut::Numbers(const char* name, std::span<const std::uint8_t> values) {
  cJSON* array = cJSON_AddArrayToObject(root_.get(), name);
  for (std::uint8_t v : values) cJSON_AddItemToArray(array, cJSON_CreateNumber(v));
}

void JsonOut::Adopt(cJSON* object) {
  // Takes the first child until none is left, which keeps the members' order.
  while (cJSON* item = object->child) {
    cJSON_DetachItemViaPointer(object, item);
    // Copied first, because cJSON_AddItemToObject replaces the item's own key.
    const std::string name = item->string ? item->string : "";
    cJSON_AddItemToObject(root_.get(), name.c_str(), item);
  }
  // Its members have moved out by now, so this frees only the empty object.
  cJSON_Delete(object);
}

void JsonOut::Object(const char* name, cJSON* object) {
  cJSON_AddItemToObject(root_.get(), name, object);
}

void JsonOut::Error(const std::string& kind, const std::string& reason,
                    const std::vector<std::string>& detail) {
  if (hasError_) return;
  hasError_ = true;
  errorReason_ = reason;
  cJSON* error = cJSON_AddObjectToObject(root_.get(), "error");
  cJSON_AddStringToObject(error, "kind", kind.c_str());
  cJSON_AddStringToObject(error, "reason", reason.c_str());
  // Without detail lines the error has no "detail" member, rather than an empty array.
  if (detail.empty()) return;
  cJSON* lines = cJSON_AddArrayToObject(error, "detail");
  for (const std::string& line : detail) cJSON_AddItemToArray(lines, cJSON_CreateString(line.c_str()));
}

std::string JsonOut::Print() const {
  char* printed = cJSON_Print(root_.get());
  // cJSON_Print returns null when it cannot allocate; the caller then still gets a valid, empty
  // object.
  std::string text = printed ? printed : "{}";
  cJSON_free(printed);
  return text + "\n";
}

}  // namespace tq58

namespace tq58 {

std::string JsonOut::PrintLine() const {
  char* printed = cJSON_PrintUnformatted(root_.get());
  std::string text = printed ? printed : "{}";
  cJSON_free(printed);
  return text + "\n";
}

}  // namespace tq58
