#pragma once
// Why an adapter cannot be used, found through the USB seam: one finding per cause, each with
// its fix, and the adapters that are ready, in the catalogue's language (German identifiers,
// English by default). tq58ctl doctor prints it in its language; LibFtdi explains a failed
// open with the same findings, in English. Checking an adapter opens it as the program does (detaching
// ftdi_sio for the moment, setting the latency timer) and reads its EEPROM; it never drives the
// CBUS lines, so the device behind it is not restarted.

#include <cstdint>
#include <string>
#include <vector>

#include "adapters/libftdi/UsbBackend.h"
#include "tq58/Gettext.h"

namespace tq58 {

enum class FindingKind {
  BusUnreadable,     // the USB bus cannot be scanned at all
  NoAdapter,         // no FT232R or FT-X on the bus
  OtherChip,         // an FTDI chip the program does not take
  NoPermission,      // the user may not open the adapter (or detach ftdi_sio from it)
  HeldByProgram,     // another program has the adapter, through libusb or ftdi_sio's tty
  DriverStaysBound,  // ftdi_sio holds the adapter and could not be detached
  Gone,              // unplugged between the scan and the open
  OpenRefused,       // any other refusal
  LatencyRefused,    // the chip refuses the latency timer; the program's open fails on it
  LatencySlow,       // the chip does not keep the program's latency timer
  EepromUnusable,    // the EEPROM cannot be read, is blank or fails its checksum
  CbusNotGpio,       // the EEPROM gives CBUS2 or CBUS3 another function than GPIO
};

struct AdapterFinding {
  FindingKind kind = FindingKind::OpenRefused;
  // The adapter's PortId, 0 for a finding about the bus, or about a chip the program ignores.
  std::uint32_t portId = 0;
  // "adapter 2718281828 (FT232R, USB 1-3)"; empty for a finding about the bus.
  std::string adapter;
  std::string text;
  std::string fix;

  // "adapter ...: text -- fix: fix", the separators in the catalogue's language; the text and
  // the fix are in the one they were found with.
  std::string Line(const Catalogue& catalogue = BuiltInEnglish()) const;
};

struct ReadyAdapter {
  std::uint32_t portId = 0;
  std::string adapter;
  std::string checked;  // what was found right: "CBUS2 and CBUS3 are GPIO, latency timer 2 ms"

  // "ready: adapter ... : checked".
  std::string Line(const Catalogue& catalogue = BuiltInEnglish()) const;
};

struct AdapterDiagnosis {
  std::vector<AdapterFinding> findings;  // in bus order, a finding about the bus first
  std::vector<ReadyAdapter> ready;

  // The findings' lines, then the ready adapters'.
  std::vector<std::string> Lines(const Catalogue& catalogue = BuiltInEnglish()) const;
  bool Ready(std::uint32_t portId) const;
};

// Every FTDI device on the bus.
AdapterDiagnosis DiagnoseAdapters(UsbBackend& usb,
                                  const Catalogue& catalogue = BuiltInEnglish());

// "adapter 2718281828 (FT232R, USB 1-3)", with the PortId the port list shows.
std::string AdapterName(const UsbDeviceInfo& device,
                        const Catalogue& catalogue = BuiltInEnglish());

// Why an open failed, told from libftdi's code, what the system says about the device (`use`,
// as before the open) and, for a missing permission, whether the udev rule is installed.
AdapterFinding OpenFailureFinding(UsbBackend& usb, const UsbDeviceInfo& device,
                                  const UsbOpenResult& failure, const UsbDeviceUse& use,
                                  const Catalogue& catalogue = BuiltInEnglish());

// The chip refused the latency timer that the program sets on every open.
AdapterFinding LatencyRefusedFinding(const UsbDeviceInfo& device, int error,
                                     const Catalogue& catalogue = BuiltInEnglish());

}  // namespace tq58
