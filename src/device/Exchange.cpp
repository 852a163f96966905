#include "device/Exchange.h"

#include <algorithm>
#include <string>
#include <vector>

#include "link/Port.h"
#include "locale/Format.h"

namespace tq58 {

namespace {

// True when the selected adapter is among those OpenAdapter looks at.
bool SelectedPortListed(App& app) {
  const std::vector<std::uint32_t> portIds = app.link.Ports().List(OpenAdapterCapacity);
  return std::find(portIds.begin(), portIds.end(), app.link.SelectedPortId()) != portIds.end();
}

// Why the open failed, when there is something to say: the backend's explanation, untranslated
// like the library's own messages (it names files and commands), or else, when the adapter is
// not there at all (pulled out, or another one chosen), that a port search is what helps. The
// adjustment retries the open in every step and once more in its read-out; the same hint twice
// in a row says nothing new.
void LogOpenHint(App& app) {
  std::string hint = app.link.Ports().LastOpenHint();
  if (hint.empty() && !SelectedPortListed(app))
    hint = Format(app._("Kein Adapter mit Port-ID %lu gefunden, bitte Ports suchen !"),
                  {static_cast<long long>(app.link.SelectedPortId())});
  const std::vector<std::string>& lines = app.form.Memo1.lines();
  if (hint.empty() || (!lines.empty() && lines.back() == hint)) return;
  app.Log(hint);
}

}  // namespace

bool EnsureAdapterOpen(App& app) {
  if (app.link.IsOpen()) return true;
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
