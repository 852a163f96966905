#pragma once
// The transfer: the whole setup block written to the device and read back.

#include "tq58/Device.h"
#include "tq58/Result.h"

namespace tq58 {

// The transfer's question, without what it changes: for a client that asks it ahead of the
// transfer (the station).
Question TransferQuestion();

// The setup block written cell by cell and read back, up to three attempts; asks first.
Result<Transferred> Transfer(Device& device, const SetupCells& setup);

}  // namespace tq58
