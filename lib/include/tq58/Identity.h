#pragma once
// The device's ID: the two cells 200 (high byte) and 201 (low byte) that hold it, each
// written and read back. Which IDs may be written, and what they stand for, is the client's
// business (the window's ID catalogue).

#include <cstdint>

#include "tq58/Cells.h"
#include "tq58/Device.h"
#include "tq58/Result.h"

namespace tq58 {

struct IdWritten {
  std::uint16_t id = 0;  // as both cells read it back
};

// The ID transfer's question; asked whatever the warnings say.
Question IdTransferQuestion();

// Asks (IdTransferQuestion, unless the client did), keeps the setup (Device::BackUpSetup),
// then writes the high byte and the low byte, each read back (StoreCell); the low byte is
// written whatever became of the high one. Logs "Die ID wurde richtig übertragen." or, when a
// cell failed, "Die ID wurde nicht oder falsch übertragen!!!": that failure is of the first
// cell that failed (NoAdapter, AdapterLost, NoAnswer, BadChecksum, Mismatch). Refused and
// NotBackedUp leave the device alone. The device's version data is not changed: the device
// reports the new ID itself, with its next version data.
//
// Events: Begin/End(IdTransfer); progress 0 of 2 before the first cell, then one step a cell.
Result<IdWritten> WriteDeviceId(Device& device, std::uint16_t id,
                                Confirmation confirmation = Confirmation::Ask);

}  // namespace tq58
