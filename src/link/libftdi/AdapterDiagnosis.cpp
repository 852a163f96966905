#include "link/libftdi/AdapterDiagnosis.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <tuple>

#include "link/libftdi/DeviceIdentity.h"
#include "link/libftdi/LibFtdi.h"
#include "link/libftdi/UsbSystem.h"

namespace tq58 {

namespace {

std::string ChipName(std::uint16_t bcdDevice) {
  switch (bcdDevice) {
    case 0x0200:
      return "FT232AM";
    case 0x0400:
      return "FT232BM";
    case 0x0500:
      return "FT2232C/D";
    case 0x0600:
      return "FT232R";
    case 0x0700:
      return "FT2232H";
    case 0x0800:
      return "FT4232H";
    case 0x0900:
      return "FT232H";
    case 0x1000:
      return "FT-X";
    default:
      return "an unknown FTDI chip";
  }
}

bool IsFtX(const UsbDeviceInfo& device) {
  return DeviceTypeFor(device.bcdDevice) == DeviceTypeFtX;
}

bool Accepted(const UsbDeviceInfo& device) {
  return TakenDeviceType(DeviceTypeFor(device.bcdDevice));
}

// The names ftdi_eeprom takes in its configuration file, by libftdi's codes.
std::string CbusFunctionName(const UsbDeviceInfo& device, int code) {
  static constexpr std::array<std::string_view, 13> kFt232r{
      "TXDEN", "PWREN", "RXLED", "TXLED",  "TXRXLED", "SLEEP", "CLK48",
      "CLK24", "CLK12", "CLK6",  "IOMODE", "BB_WR",   "BB_RD"};
  static constexpr std::array<std::string_view, 22> kFtX{
      "TRISTATE", "TXLED",      "RXLED",          "TXRXLED", "PWREN",   "SLEEP",
      "DRIVE_0",  "DRIVE1",     "IOMODE",         "TXDEN",   "CLK24",   "CLK12",
      "CLK6",     "BAT_DETECT", "BAT_DETECT_NEG", "I2C_TXE", "I2C_RXF", "VBUS_SENSE",
      "BB_WR",    "BB_RD",      "TIME_STAMP",     "AWAKE"};
  const auto index = static_cast<std::size_t>(code);
  if (IsFtX(device)) {
    if (code >= 0 && index < kFtX.size()) return std::string(kFtX[index]);
  } else if (code >= 0 && index < kFt232r.size()) {
    return std::string(kFt232r[index]);
  }
  return "function " + std::to_string(code);
}

// ftdi_eeprom's key for line n: cbus2 on the FT232R, cbusx2 on the FT-X.
std::string EepromKey(const UsbDeviceInfo& device, int line) {
  return (IsFtX(device) ? "cbusx" : "cbus") + std::to_string(line);
}

std::string ProgramTheEeprom(const UsbDeviceInfo& device, const std::vector<int>& lines) {
  std::string keys;
  for (const int line : lines)
    keys += (keys.empty() ? "" : ", ") + EepromKey(device, line) + "=IOMODE";
  return "program the EEPROM with ftdi_eeprom (package ftdi-eeprom), " + keys +
         ", then re-plug the adapter";
}

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

AdapterFinding Finding(FindingKind kind, const UsbDeviceInfo& device, std::string text,
                       std::string fix) {
  return {kind, PortIdFor(device), AdapterName(device), std::move(text), std::move(fix)};
}

AdapterFinding NoPermission(UsbBackend& usb, const UsbDeviceInfo& device, std::string what) {
  const std::string rule = usb.InstalledAccessRule();
  if (rule.empty())
    return Finding(
        FindingKind::NoPermission, device,
        what + ", and the udev rule " + AccessRuleName + " is not installed",
        std::string("sudo install -m 644 packaging/") + AccessRuleName +
            " /etc/udev/rules.d/ from the source tree (or install the tq58-manager package), "
            "sudo udevadm control --reload, then re-plug the adapter");
  return Finding(FindingKind::NoPermission, device,
                 what + ", although the udev rule is installed (" + rule + ")",
                 "re-plug the adapter so that the rule applies to it; away from the machine's "
                 "own screen (ssh) join the group plugdev: sudo usermod -aG plugdev $USER, "
                 "then log in again");
}

// Opens the adapter as the program does and reads what it cannot see in the port list: the
// latency timer and the CBUS functions. Closing gives ftdi_sio back.
void CheckOpened(UsbPort& port, const UsbDeviceInfo& device, AdapterDiagnosis& diagnosis) {
  std::vector<AdapterFinding> found;
  std::string latencyText;
  const int latency = port.SetLatencyTimer(LibFtdi::LatencyMs);
  std::uint8_t latencyMs = 0;
  if (latency < 0) {
    found.push_back(LatencyRefusedFinding(device, latency));
  } else if (port.GetLatencyTimer(latencyMs) >= 0) {
    const std::string ms = std::to_string(latencyMs);
    latencyText = ", latency timer " + ms + " ms";
    // Every reply of the device is shorter than a USB packet, so the chip sends it when the
    // latency timer runs out: each exchange gains up to that much. It stays far below the
    // 1500 ms a read waits, so this slows the program down but breaks nothing.
    if (latencyMs > LibFtdi::LatencyMs)
      diagnosis.findings.push_back(
          Finding(FindingKind::LatencySlow, device,
                  "its latency timer stays at " + ms + " ms instead of the " +
                      std::to_string(LibFtdi::LatencyMs) +
                      " ms TQ58-Manager sets: every reply arrives up to " + ms + " ms late",
                  "nothing is needed for the exchanges to work (a reply may take 1500 ms); an "
                  "adapter that takes the setting is faster"));
  }

  CbusFunctions cbus{};
  const int eeprom = port.ReadCbusFunctions(cbus);
  if (eeprom == EepromUnreadable) {
    found.push_back(Finding(FindingKind::EepromUnusable, device,
                            "its EEPROM cannot be read, so whether CBUS2 and CBUS3 are GPIO "
                            "is unknown",
                            "re-plug the adapter and run tq58ctl doctor again"));
  } else if (eeprom < 0) {
    found.push_back(Finding(FindingKind::EepromUnusable, device,
                            eeprom == EepromBlank
                                ? "its EEPROM is blank: CBUS2 and CBUS3 are not GPIO"
                                : "its EEPROM fails its checksum: its CBUS setting cannot be "
                                  "relied on",
                            ProgramTheEeprom(device, {2, 3})));
  } else {
    // The device restarts over CBUS2 and selects its start mode over CBUS3. CBUS0 and CBUS1
    // are driven too but nothing depends on them: on many boards they are the LEDs.
    const int gpio = IsFtX(device) ? CbusIoModeFtX : CbusIoModeFt232r;
    for (const int line : {2, 3}) {
      const int function = cbus[static_cast<std::size_t>(line)];
      if (function == gpio) continue;
      found.push_back(Finding(FindingKind::CbusNotGpio, device,
                              "CBUS" + std::to_string(line) + " is " +
                                  CbusFunctionName(device, function) +
                                  " in the EEPROM, not GPIO (I/O mode)",
                              ProgramTheEeprom(device, {line})));
    }
  }

  if (found.empty())
    diagnosis.ready.push_back(
        {PortIdFor(device), AdapterName(device), "CBUS2 and CBUS3 are GPIO" + latencyText});
  diagnosis.findings.insert(diagnosis.findings.end(), found.begin(), found.end());
}

void DiagnoseAdapter(UsbBackend& usb, const UsbDeviceInfo& device, AdapterDiagnosis& diagnosis) {
  const UsbDeviceUse use = usb.Use(device);
  // A program on ftdi_sio's tty would lose its port the moment the adapter is opened: it is
  // not opened here, and the program is named instead.
  if (!use.tty.empty() && !use.holders.empty()) {
    diagnosis.findings.push_back(
        Finding(FindingKind::HeldByProgram, device, use.tty + " is open in " + Joined(use.holders),
                "close " + Joined(use.holders) +
                    " before connecting: TQ58-Manager would take the adapter from it"));
    return;
  }
  UsbOpenResult opened = usb.Open(device);
  if (!opened.port) {
    diagnosis.findings.push_back(OpenFailureFinding(usb, device, opened, use));
    return;
  }
  CheckOpened(*opened.port, device, diagnosis);
  opened.port->Close();
}

}  // namespace

std::string AdapterFinding::Line() const {
  return (adapter.empty() ? "" : adapter + ": ") + text + " -- fix: " + fix;
}

std::string ReadyAdapter::Line() const {
  return "ready: " + adapter + ": " + checked;
}

std::vector<std::string> AdapterDiagnosis::Lines() const {
  std::vector<std::string> lines;
  for (const AdapterFinding& finding : findings) lines.push_back(finding.Line());
  for (const ReadyAdapter& adapter : ready) lines.push_back(adapter.Line());
  return lines;
}

bool AdapterDiagnosis::Ready(std::uint32_t portId) const {
  return std::any_of(ready.begin(), ready.end(),
                     [portId](const ReadyAdapter& a) { return a.portId == portId; });
}

std::string AdapterName(const UsbDeviceInfo& device) {
  return "adapter " + std::to_string(PortIdFor(device)) + " (" + ChipName(device.bcdDevice) +
         ", USB " + UsbPathText(device.bus, device.ports) + ")";
}

AdapterDiagnosis DiagnoseAdapters(UsbBackend& usb) {
  AdapterDiagnosis diagnosis;
  std::vector<UsbDeviceInfo> devices;
  const int scanned = usb.Enumerate(devices);
  if (scanned < 0) {
    diagnosis.findings.push_back(
        {FindingKind::BusUnreadable, 0, "",
         "the USB bus cannot be scanned (libusb error " + std::to_string(scanned) + ")",
         "run it where the USB devices are visible: /dev/bus/usb must exist (a container "
         "needs them passed through)"});
    return diagnosis;
  }
  std::sort(devices.begin(), devices.end(), [](const UsbDeviceInfo& a, const UsbDeviceInfo& b) {
    return std::tie(a.bus, a.ports) < std::tie(b.bus, b.ports);
  });
  if (std::none_of(devices.begin(), devices.end(), Accepted))
    diagnosis.findings.push_back({FindingKind::NoAdapter, 0, "",
                                  devices.empty() ? "no FTDI adapter on the USB bus"
                                                  : "no FT232R or FT-X adapter on the USB bus",
                                  "plug the adapter in and check that 'lsusb -d 0403:' lists it"});
  for (const UsbDeviceInfo& device : devices) {
    if (Accepted(device)) {
      DiagnoseAdapter(usb, device, diagnosis);
      continue;
    }
    diagnosis.findings.push_back(
        {FindingKind::OtherChip, 0,
         "FTDI device " + ChipName(device.bcdDevice) + " at USB " +
             UsbPathText(device.bus, device.ports),
         "TQ58-Manager does not use this chip, only the FT232R and the FT-X series",
         "connect the TQ58 through an FT232R or FT-X adapter"});
  }
  return diagnosis;
}

AdapterFinding OpenFailureFinding(UsbBackend& usb, const UsbDeviceInfo& device,
                                  const UsbOpenResult& failure, const UsbDeviceUse& use) {
  const std::string detail = " (" + failure.message + " [" + std::to_string(failure.error) + "])";
  switch (failure.error) {
    case -4:
      if (failure.accessDenied) return NoPermission(usb, device, "the user may not open it");
      return Finding(FindingKind::Gone, device, "it cannot be opened, it may have gone" + detail,
                     "plug it in again and run tq58ctl doctor");
    case -8:
      return NoPermission(usb, device, "the user may not detach the ftdi_sio driver from it");
    case -3:
      return Finding(FindingKind::Gone, device, "it went away before it could be opened",
                     "plug it in again and run tq58ctl doctor");
    case -5:
      // libusb detaches ftdi_sio as it claims the interface. A program that has claimed it
      // shows as the driver "usbfs"; ftdi_sio still there could not be detached.
      if (!use.driver.empty() && use.driver != "usbfs")
        return Finding(FindingKind::DriverStaysBound, device,
                       "the " + use.driver + " driver holds it and could not be detached" + detail,
                       "re-plug the adapter; if that does not help: echo -n " +
                           UsbPathText(device.bus, device.ports) +
                           ":1.0 | sudo tee /sys/bus/usb/drivers/" + use.driver + "/unbind");
      if (!use.holders.empty())
        return Finding(FindingKind::HeldByProgram, device, "it is in use by " + Joined(use.holders),
                       "close " + Joined(use.holders) + ", or its connection to the adapter");
      return Finding(FindingKind::HeldByProgram, device, "another program has claimed it" + detail,
                     "close the program that uses it (another TQ58-Manager or tq58ctl, a "
                     "serial terminal); sudo lsof " +
                         (use.node.empty() ? std::string("/dev/bus/usb") : use.node) + " names it");
    default:
      return Finding(FindingKind::OpenRefused, device, "it cannot be opened" + detail,
                     "re-plug the adapter, or try another USB socket");
  }
}

AdapterFinding LatencyRefusedFinding(const UsbDeviceInfo& device, int error) {
  return Finding(FindingKind::LatencyRefused, device,
                 "it refuses the latency timer [" + std::to_string(error) +
                     "], and TQ58-Manager cannot open it without",
                 "re-plug the adapter; if it stays, the adapter is faulty: use another");
}

}  // namespace tq58
