#include "locale/Gettext.h"

namespace tq58 {

// No catalogue is loaded yet, so every identifier stands for itself.
std::string _(std::string_view msgid) { return std::string(msgid); }

}  // namespace tq58
