#pragma once
// The read-out: the device's setup block and live values in one reply.

#include "tq58/Device.h"
#include "tq58/Result.h"

namespace tq58 {

// Up to three attempts. Failed as NoAnswer when the last attempt brought no whole reply, as
// BadChecksum when it brought one whose checksum was wrong.
Result<ReadOutData> ReadOut(Device& device, ReadOutOptions options = {});

}  // namespace tq58
