#pragma once
// The simulated bench as a program's adapters: FT232R adapters with port IDs 1 to count, each
// with a simulated TQ58 behind it (device ID 4659 + port ID), selected like real adapters. On
// a VirtualClock the line and every pause cost no time.

#include <cstdint>
#include <memory>

#include "tq58/Clock.h"
#include "tq58/Port.h"

namespace tq58 {

// The --simulate set-up of the programs: two adapters.
std::unique_ptr<AdapterPorts> MakeSimulatedAdapters(Clock& clock);
// `count` adapters, port IDs 1 to count.
std::unique_ptr<AdapterPorts> MakeSimulatedAdapters(Clock& clock, std::uint32_t count);

}  // namespace tq58
