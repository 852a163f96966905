#pragma once
// FT232R and FT-X adapters on an emulated USB bus, for libusb and libftdi1 to run against
// unmodified. umockdev's testbed stands in for sysfs, udev and the device nodes under
// /dev/bus/usb; every usbdevfs ioctl on a node comes to this emulator, which answers it from
// the adapter's EmulatedChip (descriptors, vendor requests, bulk transfers).
//
// The program must run under umockdev's preload library (LD_PRELOAD=libumockdev-preload.so.0;
// under ASan also ASAN_OPTIONS=verify_asan_link_order=0), and the emulator must be made before
// anything in the process starts libusb or asks whether it runs under umockdev: both keep what
// they found first. One emulator per process. Children started after it see the same bus
// (UMOCKDEV_DIR is set in this process's environment).
//
// Threads. The ioctls are answered on umockdev's worker thread, under the emulator's lock, and
// never wait: a transfer completes when it is submitted (the chip's time moves on its clock
// instead), unless a fault holds it. The test's own calls take the same lock.
//
// The bus. Adapters sit on bus 1, the n-th added in port n ("1-n" in sysfs). Each plug-in
// gives the adapter a new device number and node, as the kernel does; a node of an earlier
// plug-in answers every ioctl with ENODEV, after handing back the transfers it had in flight.
//
// Not modelled: a kernel driver (ftdi_sio) bound to the adapter and its tty (none is, there is
// nothing to detach), the node's permissions (every user may open it), hubs (adapters sit on
// root ports), USB timing (a transfer never waits in real time; a bulk OUT completes once the
// rest fits the chip's transmit buffer, on its clock), the receive buffer's overflow and the
// line status errors (overrun, parity, framing, break), flow control (any but none and the
// device hears nothing) and the modem lines (CTS, DSR, RI, DCD always low), the data bus
// bit-bang modes (the UART stops in them), EEPROM writes, a blank or invalid EEPROM's factory
// descriptors (the adapter keeps its configured ones), the functions of CBUS lines that are
// not in I/O mode (they sit high), and a read's libusb time-out is never exercised unless a
// fault holds the request (the chip answers every IN request within its latency timer).

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "EmulatedChip.h"

typedef struct _UMockdevTestbed UMockdevTestbed;
typedef struct _UMockdevIoctlBase UMockdevIoctlBase;
typedef struct _UMockdevIoctlClient UMockdevIoctlClient;
typedef struct _UMockdevIoctlData UMockdevIoctlData;

namespace tq58::usbemu {

class UsbEmulator {
 public:
  UsbEmulator();
  ~UsbEmulator();
  UsbEmulator(const UsbEmulator&) = delete;
  UsbEmulator& operator=(const UsbEmulator&) = delete;

  EmulatorClock& Clock() { return clock_; }

  // A new adapter in the next port of bus 1; its number (0, 1, ...).
  int Add(ChipConfig config, bool plugged = true);
  void Plug(int adapter);
  // Pulls the adapter out: transfers in flight end as the kernel ends them (-ESHUTDOWN), the
  // `remove` uevent goes out, the node goes.
  void Unplug(int adapter);
  bool Plugged(int adapter) const;
  // Its node, "/dev/bus/usb/001/002"; empty while unplugged.
  std::string Node(int adapter) const;

  // The adapter's chip, under the lock.
  template <typename F>
  auto With(int adapter, F f) {
    const std::lock_guard<std::mutex> lock(mutex_);
    return f(*adapters_.at(static_cast<std::size_t>(adapter))->chip);
  }

  // --- faults

  // (A stalled endpoint: EmulatedChip::Stall, through With.)
  // The next bulk IN request stays in flight until it is discarded or the adapter leaves.
  void HoldNextIn(int adapter);
  // Waits (at most a few seconds of real time) until a held IN request is in flight.
  bool WaitForHeldIn(int adapter);

  // Waits (at most half a minute of real time) until the adapter has answered `reads` reads of
  // its serial number in all: a program's bus scans, each of which reads it once.
  bool WaitForSerialReads(int adapter, int reads);

  // The usbdevfs requests that were answered "not supported", in the order they came.
  std::vector<unsigned long> UnknownRequests() const;

 private:
  struct Adapter {
    std::unique_ptr<EmulatedChip> chip;
    int port = 0;
    int generation = 0;  // plug-ins so far
    bool plugged = false;
    std::string node;
    std::string syspath;
    // The open file that has claimed the interface; another one's claim is refused (EBUSY).
    UMockdevIoctlClient* claimedBy = nullptr;
    bool holdNextIn = false;
  };
  struct NodeOwner {
    int adapter = 0;
    int generation = 0;
  };
  struct Held {
    int adapter = 0;
    UMockdevIoctlClient* client = nullptr;
    UMockdevIoctlData* urb = nullptr;
  };

  static int OnIoctl(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, void* self);
  static void OnVanished(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, void* self);
  bool HandleIoctl(UMockdevIoctlClient* client);
  void Submit(Adapter& adapter, int index, UMockdevIoctlClient* client, UMockdevIoctlData* arg);
  Adapter* Current(const std::string& node);
  void Finish(UMockdevIoctlClient* client, UMockdevIoctlData* urb, int status, int actual);
  std::string DeviceText(const Adapter& adapter, int devnum) const;

  EmulatorClock clock_;
  UMockdevTestbed* testbed_ = nullptr;
  UMockdevIoctlBase* handler_ = nullptr;
  mutable std::mutex mutex_;
  std::condition_variable heldChanged_;
  std::condition_variable answered_;  // after every request
  std::vector<std::unique_ptr<Adapter>> adapters_;
  std::map<std::string, NodeOwner> nodes_;
  // Completed transfers not reaped yet, per client (one open file of a node).
  std::map<UMockdevIoctlClient*, std::deque<UMockdevIoctlData*>> done_;
  std::vector<Held> held_;
  std::vector<unsigned long> unknown_;
  int nextDevnum_ = 2;
};

}  // namespace tq58::usbemu
