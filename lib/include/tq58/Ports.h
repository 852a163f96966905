#pragma once
// The adapters the device may be reached through: the port search, and the bus watched for
// adapters plugged in or pulled out.

#include <cstdint>
#include <vector>

#include "tq58/Device.h"

namespace tq58 {

// The adapters there are, by port ID, in the order the backend finds them; the open one is
// closed first, and the list is said in the log.
std::vector<std::uint32_t> SearchPorts(Device& device);

// The adapters that arrived on the bus or left it since the last call, each said in the log;
// never waits. Called from the client's own loop or timer.
std::vector<BusEvent> PollBus(Device& device);

}  // namespace tq58
