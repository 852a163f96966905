#pragma once
// Waiting for libusb's hot-plug news in the tests, in libusb's own time-outs: a context of the
// test's own, told of every FTDI device that arrives or leaves, whose wait ends when news
// comes. libusb tells every context of a change at the same moment, so the program's contexts
// have it then too, or a moment later: a test waits a bit and looks again, a bounded number
// of times.

#include <libusb.h>

namespace tq58::usbemu {

class HotplugWaiter {
 public:
  HotplugWaiter() {
    libusb_init(&ctx_);
    libusb_hotplug_register_callback(
        ctx_, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT, 0, 0x0403,
        LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY, &HotplugWaiter::Heard, this, &handle_);
  }
  ~HotplugWaiter() {
    libusb_hotplug_deregister_callback(ctx_, handle_);
    libusb_exit(ctx_);
  }
  HotplugWaiter(const HotplugWaiter&) = delete;
  HotplugWaiter& operator=(const HotplugWaiter&) = delete;

  // Handles libusb's events: returns when news comes, or after at most 50 ms.
  void WaitABit() {
    timeval wait{0, 50000};
    libusb_handle_events_timeout_completed(ctx_, &wait, nullptr);
  }

 private:
  static int LIBUSB_CALL Heard(libusb_context*, libusb_device*, libusb_hotplug_event, void*) {
    return 0;
  }
  libusb_context* ctx_ = nullptr;
  libusb_hotplug_callback_handle handle_ = 0;
};

}  // namespace tq58::usbemu
