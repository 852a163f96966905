#include "device/Exchange.h"

namespace tq58 {

bool EnsureAdapterOpen(App& app) {
  if (app.link.AdapterHandle != 0) return true;
  const bool open = app.link.EnsureOpen();
  app.form.cbCom.setColour(open ? Colour::Lime : Colour::Red);
  return open;
}

int WriteCellVerified(App& app, std::uint8_t address, std::uint8_t value) {
  if (!EnsureAdapterOpen(app)) return -1;
  return WriteCellVerified(app.link, address, value);
}

}  // namespace tq58
