/*
 * Passes both calls to the window's link and returns its answer unchanged.
 */
#include "state/Exchange.h"


namespace tq58 {

bool EnsureAdapterOpen(App& app) { return app.device.EnsureAdapterOpen(); }

int WriteCellVerified(App& app, std::uint8_t address, std::uint8_t value) {
  return app.device.WriteCellVerified(address, value);
}

}  // namespace tq58
