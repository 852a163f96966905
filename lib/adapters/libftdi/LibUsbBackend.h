#pragma once
// The seam's real side: libftdi1 and libusb calls, nothing else.

#include <memory>

#include "adapters/libftdi/UsbBackend.h"

struct ftdi_context;

namespace tq58 {

std::unique_ptr<UsbBackend> MakeLibUsbBackend();

// A fresh libftdi context set to detach the ftdi_sio driver while the adapter is open and to
// give it back on close, so the adapter's tty returns. Null when libusb cannot start.
ftdi_context* NewFtdiContext();

}  // namespace tq58
