#pragma once
// The window's side of an exchange: the link opens the adapter, the port box shows whether
// it could.

#include <cstdint>

#include "state/App.h"

namespace tq58 {

// Opens the adapter of SelectedPortId when none is open and colours the port combo box by
// the outcome (an open adapter leaves the box alone); a failed open also logs the adapter
// library's hint, when it has one. True when an adapter is open.
bool EnsureAdapterOpen(App& app);

// WriteCellVerified over the window's link, the port box coloured as for every exchange.
int WriteCellVerified(App& app, std::uint8_t address, std::uint8_t value);

}  // namespace tq58
