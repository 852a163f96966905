#pragma once
// The tool's preferences between runs: adapter, setup block, ID catalogue path, the two
// adjustment values and the console's switches.

#include "state/App.h"

namespace tq58 {

void LoadPreferences(App& app);
void SavePreferences(App& app);

}  // namespace tq58
