#include "locale/Gettext.h"

namespace tq58 {

namespace {
// The chosen language; the catalogue reader will look its file up by it.
std::string g_language;
}  // namespace

// No catalogue is loaded yet, so every identifier stands for itself.
std::string _(std::string_view msgid) { return std::string(msgid); }

void UseLanguage(const std::string& languageCode) { g_language = languageCode; }

}  // namespace tq58
