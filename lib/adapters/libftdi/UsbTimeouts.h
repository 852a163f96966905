#pragma once
// libusb takes a time-out of 0 as "wait forever"; an open port's write time-out of 0 means "no
// write time-out". These turn the port's time-outs into finite libusb ones.

#include <cstdint>

namespace tq58 {

// For one bulk read. The chip answers every latency period even when it has nothing, so a
// single transfer never needs long; the read time-out itself is kept by the port's read loop.
int UsbReadTimeoutMs(std::uint32_t readMs);

// For one write of `count` bytes at `baud`: the time-out asked for, or for 0 a bound well
// above the line time of those bytes (10 bits each), so a write that cannot get out fails
// instead of blocking the program for good.
int UsbWriteTimeoutMs(std::uint32_t writeMs, std::uint32_t count, std::uint32_t baud);

}  // namespace tq58
