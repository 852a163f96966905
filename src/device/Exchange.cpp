#include "device/Exchange.h"

#include <string>
#include <vector>

namespace tq58 {

namespace {

// The backend's explanation of a failed open, untranslated like the library's own messages:
// it names files and commands. The adjustment retries the open in every step and once more in
// its read-out; the same hint twice in a row says nothing new.
void LogOpenHint(App& app) {
  const std::string hint = app.link.ftd.LastOpenHint();
  const std::vector<std::string>& lines = app.form.Memo1.lines();
  if (hint.empty() || (!lines.empty() && lines.back() == hint)) return;
  app.Log(hint);
}

}  // namespace

bool EnsureAdapterOpen(App& app) {
  if (app.link.AdapterHandle != 0) return true;
  const bool open = app.link.EnsureOpen();
  app.form.cbCom.setColour(open ? Colour::Lime : Colour::Red);
  if (!open) LogOpenHint(app);
  return open;
}

int WriteCellVerified(App& app, std::uint8_t address, std::uint8_t value) {
  if (!EnsureAdapterOpen(app)) return -1;
  return WriteCellVerified(app.link, address, value);
}

}  // namespace tq58
