/*
 * Scans the USB bus and turns what it meets into findings, each a cause with its fix, plus a list
 * of adapters that passed. DiagnoseAdapters sorts the devices and sends the accepted ones through
 * DiagnoseAdapter, which asks the system who uses the device, opens it, has CheckOpened test it
 * and closes it again. The results collect in one AdapterDiagnosis passed along by reference, in
 * the order they are found. Texts are translated when a finding is built, so the catalogue has to
 * come down through every step. OpenFailureFinding and LatencyRefusedFinding stand apart from the
 * scan because LibFtdi::Open explains its own failures with them.
 */
#include "adapters/libftdi/AdapterDiagnosis.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <tuple>

#include "adapters/libftdi/DeviceIdentity.h"
#include "adapters/libftdi/LibFtdi.h"
#include "adapters/libftdi/UsbSystem.h"
#include "tq58/Format.h"

namespace tq58 {

namespace {

// Matches the whole bcdDevice, as DeviceTypeFor does: 0x0600 is named, 0x0601 would be an unknown
// chip in both. A chip added to one table belongs in the other too. Chip names stay untranslated;
// the fallback text goes through the catalogue.
std::string ChipName(std::uint16_t bcdDevice, const Catalogue& t) {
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
      return t.Lookup("ein unbekannter FTDI-Chip");
  }
}

// Chooses between two chips: the helpers below treat whatever is not FT-X as an FT232R. That holds
// because DiagnoseAdapters passes on accepted devices alone.
bool IsFtX(const UsbDeviceInfo& device) {
  return DeviceTypeFor(device.bcdDevice) == DeviceTypeFtX;
}

// The same test LibFtdi::List and LibFtdi::Open apply to a scanned device, so the diagnosis and
// the port list agree on which chips count. Their limits on the number of adapters are not applied
// here.
bool Accepted(const UsbDeviceInfo& device) {
  return TakenDeviceType(DeviceTypeFor(device.bcdDevice));
}

// The names ftdi_eeprom takes in its configuration file, by libftdi's codes.
std::string CbusFunctionName(const UsbDeviceInfo& device, int code, const Catalogue& t) {
  // A name's position is its function code, so the order must not change. The two chips number
  // their functions differently: IOMODE is at 10 here and at 8 in the FT-X table, where 10 is
  // CLK24.
  static constexpr std::array<std::string_view, 13> kFt232r{
      "TXDEN", "PWREN", "RXLED", "TXLED",  "TXRXLED", "SLEEP", "CLK48",
      "CLK24", "CLK12", "CLK6",  "IOMODE", "BB_WR",   "BB_RD"};
  static constexpr std::array<std::string_view, 22> kFtX{
      "TRISTATE", "TXLED",      "RXLED",          "TXRXLED", "PWREN",   "SLEEP",
      "DRIVE_0",  "DRIVE1",     "IOMODE",         "TXDEN",   "CLK24",   "CLK12",
      "CLK6",     "BAT_DETECT", "BAT_DETECT_NEG", "I2C_TXE", "I2C_RXF", "VBUS_SENSE",
      "BB_WR",    "BB_RD",      "TIME_STAMP",     "AWAKE"};
  // A negative code wraps to a huge index here; the sign tests below keep it away from the tables.
  const auto index = static_cast<std::size_t>(code);
  if (IsFtX(device)) {
    if (code >= 0 && index < kFtX.size()) return std::string(kFtX[index]);
  } else if (code >= 0 && index < kFt232r.size()) {
    return std::string(kFt232r[index]);
  }
  // A code beyond the chip's table is shown as its number, for example 13 on an FT232R or 22 on an
  // FT-X.
  return Format(t.Lookup("Funktion %d"), {static_cast<long long>(code)});
}

// ftdi_eeprom's key for line n: cbus2 on the FT232R, cbusx2 on the FT-X.
std::string EepromKey(const UsbDeviceInfo& device, int line) {
  return (IsFtX(device) ? "cbusx" : "cbus") + std::to_string(line);
}

// Names the configuration keys to set for the given lines: {2, 3} on an FT-X gives "cbusx2=IOMODE,
// cbusx3=IOMODE", {2} on an FT232R gives "cbus2=IOMODE".
std::string ProgramTheEeprom(const UsbDeviceInfo& device, const std::vector<int>& lines,
                             const Catalogue& t) {
  std::string keys;
  for (const int line : lines)
    keys += (keys.empty() ? "" : ", ") + EepromKey(device, line) + "=IOMODE";
  return Format(t.Lookup("das EEPROM mit ftdi_eeprom (Paket ftdi-eeprom) programmieren, %s, dann "
                         "den Adapter neu einstecken"),
                {keys});
}

// An empty list gives an empty text, which would leave a sentence without its subject, so callers
// check that there are holders first.
std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

// For findings about an accepted adapter: port id and name both come from the device. Findings
// about the bus or a foreign chip are built by hand with port id 0, since no listed port belongs
// to them.
AdapterFinding Finding(FindingKind kind, const UsbDeviceInfo& device, std::string text,
                       std::string fix, const Catalogue& t) {
  return {kind, PortIdFor(device), AdapterName(device, t), std::move(text), std::move(fix)};
}

// `what` is the translated beginning of a sentence without its full stop; one of the two endings
// below completes it, depending on whether the rule is installed.
AdapterFinding NoPermission(UsbBackend& usb, const UsbDeviceInfo& device,
                            const std::string& what, const Catalogue& t) {
  // An empty answer means that no rule is installed; any other text is quoted in the message.
  const std::string rule = usb.InstalledAccessRule();
  if (rule.empty())
    return Finding(
        FindingKind::NoPermission, device,
        Format(t.Lookup("%s, und die udev-Regel %s ist nicht installiert"),
               {what, std::string(AccessRuleName)}),
        Format(t.Lookup("sudo install -m 644 packaging/%s /etc/udev/rules.d/ aus dem Quellbaum "
                        "(oder das Paket tq58-manager installieren), sudo udevadm control "
                        "--reload, dann den Adapter neu einstecken"),
               {std::string(AccessRuleName)}),
        t);
  // udev applies its rules when a device appears, so an adapter plugged in before the rule was
  // installed keeps its old permissions until it is plugged in again.
  return Finding(FindingKind::NoPermission, device,
                 Format(t.Lookup("%s, obwohl die udev-Regel installiert ist (%s)"), {what, rule}),
                 t.Lookup("den Adapter neu einstecken, damit die Regel für ihn gilt; fern vom "
                          "Bildschirm des Rechners (ssh) der Gruppe plugdev beitreten: sudo "
                          "usermod -aG plugdev $USER, dann neu anmelden"),
                 t);
}

// Opens the adapter as the program does and reads what it cannot see in the port list: the
// latency timer and the CBUS functions. Closing gives ftdi_sio back.
void CheckOpened(UsbPort& port, const UsbDeviceInfo& device, AdapterDiagnosis& diagnosis,
                 const Catalogue& t) {
  // Findings that keep the adapter from being ready gather here, and an empty list at the end
  // makes it ready. The slow latency timer goes straight into the diagnosis instead, so an adapter
  // can be reported as slow and still be ready.
  std::vector<AdapterFinding> found;
  std::string latencyText;
  // The same call and value as in LibFtdi::Open, which gives up when it is refused. Here the
  // EEPROM is checked even after a refusal, so one run shows both problems.
  const int latency = port.SetLatencyTimer(LibFtdi::LatencyMs);
  std::uint8_t latencyMs = 0;
  if (latency < 0) {
    found.push_back(LatencyRefusedFinding(device, latency, t));
  } else if (port.GetLatencyTimer(latencyMs) >= 0) {
    const std::string ms = std::to_string(latencyMs);
    latencyText = Format(t.Lookup(", Latenz-Timer %s ms"), {ms});
    // Every reply of the device is shorter than a USB packet, so the chip sends it when the
    // latency timer runs out: each exchange gains up to that much. It stays far below the
    // 1500 ms a read waits, so this slows the program down but breaks nothing.
    if (latencyMs > LibFtdi::LatencyMs)
      diagnosis.findings.push_back(
          Finding(FindingKind::LatencySlow, device,
                  Format(t.Lookup("sein Latenz-Timer bleibt bei %s ms statt der %d ms, die "
                                  "TQ58-Manager einstellt: jede Antwort kommt bis zu %s ms "
                                  "später"),
                         {ms, static_cast<long long>(LibFtdi::LatencyMs), ms}),
                  t.Lookup("für den Austausch ist nichts nötig (eine Antwort darf 1500 ms "
                           "dauern); ein Adapter, der die Einstellung übernimmt, ist schneller"),
                  t));
  }

  // Its contents count only when the read succeeds; the two error branches never look at it.
  CbusFunctions cbus{};
  const int eeprom = port.ReadCbusFunctions(cbus);
  // Kept apart from the other errors because the line functions are unknown here: the advice is to
  // try again, not to program an EEPROM that may be right.
  if (eeprom == EepromUnreadable) {
    found.push_back(Finding(FindingKind::EepromUnusable, device,
                            t.Lookup("sein EEPROM lässt sich nicht lesen, ob CBUS2 und CBUS3 "
                                     "GPIO sind, ist daher unbekannt"),
                            t.Lookup("den Adapter neu einstecken und tq58ctl doctor noch "
                                     "einmal aufrufen"),
                            t));
  } else if (eeprom < 0) {
    // Any negative result other than EepromBlank is reported as a wrong checksum. Both cases ask
    // for both lines to be programmed, as no stored setting can be relied on.
    found.push_back(Finding(FindingKind::EepromUnusable, device,
                            eeprom == EepromBlank
                                ? t.Lookup("sein EEPROM ist leer: CBUS2 und CBUS3 sind nicht "
                                           "GPIO")
                                : t.Lookup("die Prüfsumme seines EEPROMs stimmt nicht: auf "
                                           "seine CBUS-Einstellung ist kein Verlass"),
                            ProgramTheEeprom(device, {2, 3}, t), t));
  } else {
    // The device restarts over CBUS2 and selects its start mode over CBUS3. CBUS0 and CBUS1
    // are driven too but nothing depends on them: on many boards they are the LEDs.
    const int gpio = IsFtX(device) ? CbusIoModeFtX : CbusIoModeFt232r;
    for (const int line : {2, 3}) {
      const int function = cbus[static_cast<std::size_t>(line)];
      if (function == gpio) continue;
      found.push_back(Finding(FindingKind::CbusNotGpio, device,
                              Format(t.Lookup("CBUS%d ist im EEPROM %s, nicht GPIO (I/O-Modus)"),
                                     {static_cast<long long>(line),
                                      CbusFunctionName(device, function, t)}),
                              ProgramTheEeprom(device, {line}, t), t));
    }
  }

  // If the latency timer could not be read back, latencyText is empty and the sentence simply ends
  // after GPIO.
  if (found.empty())
    diagnosis.ready.push_back(
        {PortIdFor(device), AdapterName(device, t),
         Format(t.Lookup("CBUS2 und CBUS3 sind GPIO%s"), {latencyText})});
  diagnosis.findings.insert(diagnosis.findings.end(), found.begin(), found.end());
}

void DiagnoseAdapter(UsbBackend& usb, const UsbDeviceInfo& device, AdapterDiagnosis& diagnosis,
                     const Catalogue& t) {
  // Asked before the open, because opening detaches ftdi_sio and would change the answer that
  // OpenFailureFinding relies on.
  const UsbDeviceUse use = usb.Use(device);
  // A program on ftdi_sio's tty would lose its port the moment the adapter is opened: it is
  // not opened here, and the program is named instead.
  if (!use.tty.empty() && !use.holders.empty()) {
    // Needs both a tty and a holder. Holders without a tty do not stop the attempt; if the open
    // then fails, they help to explain it.
    diagnosis.findings.push_back(
        Finding(FindingKind::HeldByProgram, device,
                Format(t.Lookup("%s ist in %s geöffnet"), {use.tty, Joined(use.holders)}),
                Format(t.Lookup("%s vor dem Verbinden schließen: TQ58-Manager würde ihm den "
                                "Adapter wegnehmen"),
                       {Joined(use.holders)}),
                t));
    return;
  }
  UsbOpenResult opened = usb.Open(device);
  if (!opened.port) {
    diagnosis.findings.push_back(OpenFailureFinding(usb, device, opened, use, t));
    return;
  }
  CheckOpened(*opened.port, device, diagnosis, t);
  // This is the bare UsbPort, not a LibFtdiPort whose destructor drains and closes, so it is
  // closed by hand. CheckOpened has no early return that could skip this.
  opened.port->Close();
}

}  // namespace

std::string AdapterFinding::Line(const Catalogue& catalogue) const {
  return (adapter.empty() ? "" : adapter + ": ") +
         Format(catalogue.Lookup("%s -- Abhilfe: %s"), {text, fix});
}

std::string ReadyAdapter::Line(const Catalogue& catalogue) const {
  return Format(catalogue.Lookup("bereit: %s: %s"), {adapter, checked});
}

std::vector<std::string> AdapterDiagnosis::Lines(const Catalogue& catalogue) const {
  std::vector<std::string> lines;
  for (const AdapterFinding& finding : findings) lines.push_back(finding.Line(catalogue));
  for (const ReadyAdapter& adapter : ready) lines.push_back(adapter.Line(catalogue));
  return lines;
}

// False for an adapter that was not found as well as for one with a blocking finding.
bool AdapterDiagnosis::Ready(std::uint32_t portId) const {
  return std::any_of(ready.begin(), ready.end(),
                     [portId](const ReadyAdapter& a) { return a.portId == portId; });
}

// An FT232R on bus 1 behind ports 2 and 4 ends in "(FT232R, USB 1-2.4)".
std::string AdapterName(const UsbDeviceInfo& device, const Catalogue& t) {
  return Format(t.Lookup("Adapter %lu (%s, USB %s)"),
                {static_cast<long long>(PortIdFor(device)), ChipName(device.bcdDevice, t),
                 UsbPathText(device.bus, device.ports)});
}

AdapterDiagnosis DiagnoseAdapters(UsbBackend& usb, const Catalogue& t) {
  AdapterDiagnosis diagnosis;
  std::vector<UsbDeviceInfo> devices;
  const int scanned = usb.Enumerate(devices);
  // Without a device list the search for adapters means nothing, so this finding is returned
  // alone, without a misleading "no adapter".
  if (scanned < 0) {
    diagnosis.findings.push_back(
        {FindingKind::BusUnreadable, 0, "",
         Format(t.Lookup("der USB-Bus lässt sich nicht absuchen (libusb-Fehler %d)"),
                {static_cast<long long>(scanned)}),
         t.Lookup("dort aufrufen, wo die USB-Geräte sichtbar sind: /dev/bus/usb muss es geben "
                  "(ein Container braucht sie durchgereicht)")});
    return diagnosis;
  }
  // Compares numbers, not text, so bus 2 comes before bus 10. Port chains compare element by
  // element: 1-1, then 1-1.2, then 1-2.
  std::sort(devices.begin(), devices.end(), [](const UsbDeviceInfo& a, const UsbDeviceInfo& b) {
    return std::tie(a.bus, a.ports) < std::tie(b.bus, b.ports);
  });
  // none_of is true for an empty list, so this covers an empty bus as well as one with foreign
  // chips alone; the text tells them apart. In the second case an OtherChip finding follows for
  // each device.
  if (std::none_of(devices.begin(), devices.end(), Accepted))
    diagnosis.findings.push_back({FindingKind::NoAdapter, 0, "",
                                  devices.empty()
                                      ? t.Lookup("kein FTDI-Adapter am USB-Bus")
                                      : t.Lookup("kein FT232R- oder FT-X-Adapter am USB-Bus"),
                                  t.Lookup("den Adapter einstecken und prüfen, ob "
                                           "'lsusb -d 0403:' ihn listet")});
  for (const UsbDeviceInfo& device : devices) {
    if (Accepted(device)) {
      DiagnoseAdapter(usb, device, diagnosis, t);
      continue;
    }
    diagnosis.findings.push_back(
        {FindingKind::OtherChip, 0,
         Format(t.Lookup("FTDI-Gerät %s an USB %s"),
                {ChipName(device.bcdDevice, t), UsbPathText(device.bus, device.ports)}),
         t.Lookup("TQ58-Manager verwendet diesen Chip nicht, nur den FT232R und die FT-X-Reihe"),
         t.Lookup("den TQ58 über einen FT232R- oder FT-X-Adapter anschließen")});
  }
  return diagnosis;
}

AdapterFinding OpenFailureFinding(UsbBackend& usb, const UsbDeviceInfo& device,
                                  const UsbOpenResult& failure, const UsbDeviceUse& use,
                                  const Catalogue& t) {
  // libftdi's own message and code, as it gives them.
  const std::string detail = " (" + failure.message + " [" + std::to_string(failure.error) + "])";
  const std::string plugInAgain = t.Lookup("ihn wieder einstecken und tq58ctl doctor aufrufen");
  switch (failure.error) {
    case -4:
      // The same code arises from missing rights and from an adapter that has gone; accessDenied
      // decides, and so which fix is offered.
      if (failure.accessDenied)
        return NoPermission(usb, device, t.Lookup("der Benutzer darf ihn nicht öffnen"), t);
      return Finding(FindingKind::Gone, device,
                     Format(t.Lookup("er lässt sich nicht öffnen, vielleicht wurde er "
                                     "abgezogen%s"),
                            {detail}),
                     plugInAgain, t);
    case -8:
      return NoPermission(usb, device,
                          t.Lookup("der Benutzer darf den Treiber ftdi_sio nicht von ihm lösen"), t);
    case -3:
      return Finding(FindingKind::Gone, device,
                     t.Lookup("er verschwand, bevor er geöffnet werden konnte"), plugInAgain, t);
    // The order goes from the most definite cause to the least: a kernel driver still bound, then
    // holders known by name, then an unnamed program. Driver "ftdi_sio" ends at the first, "usbfs"
    // with holders at the second, "usbfs" or no driver without holders at the third.
    case -5:
      // libusb detaches ftdi_sio as it claims the interface. A program that has claimed it
      // shows as the driver "usbfs"; ftdi_sio still there could not be detached.
      if (!use.driver.empty() && use.driver != "usbfs")
        return Finding(
            FindingKind::DriverStaysBound, device,
            Format(t.Lookup("der Treiber %s hält ihn und ließ sich nicht lösen%s"),
                   {use.driver, detail}),
            Format(t.Lookup("den Adapter neu einstecken; hilft das nicht: echo -n %s:1.0 | sudo "
                            "tee /sys/bus/usb/drivers/%s/unbind"),
                   {UsbPathText(device.bus, device.ports), use.driver}),
            t);
      if (!use.holders.empty())
        return Finding(FindingKind::HeldByProgram, device,
                       Format(t.Lookup("%s benutzt ihn"), {Joined(use.holders)}),
                       Format(t.Lookup("%s schließen, oder seine Verbindung zum Adapter"),
                              {Joined(use.holders)}),
                       t);
      // Nobody could be named, so the fix tells the user how to find out; with no device node
      // known, lsof is pointed at the whole USB directory.
      return Finding(
          FindingKind::HeldByProgram, device,
          Format(t.Lookup("ein anderes Programm hat ihn belegt%s"), {detail}),
          Format(t.Lookup("das Programm schließen, das ihn benutzt (ein anderer TQ58-Manager oder "
                          "tq58ctl, ein serielles Terminal); sudo lsof %s nennt es"),
                 {use.node.empty() ? std::string("/dev/bus/usb") : use.node}),
          t);
    // The detail carries libftdi's message and code, so a failure without a case of its own can
    // still be told apart.
    default:
      return Finding(FindingKind::OpenRefused, device,
                     Format(t.Lookup("er lässt sich nicht öffnen%s"), {detail}),
                     t.Lookup("den Adapter neu einstecken, oder eine andere USB-Buchse versuchen"),
                     t);
  }
}

AdapterFinding LatencyRefusedFinding(const UsbDeviceInfo& device, int error, const Catalogue& t) {
  return Finding(FindingKind::LatencyRefused, device,
                 Format(t.Lookup("er lehnt den Latenz-Timer ab [%d], und ohne ihn kann "
                                 "TQ58-Manager ihn nicht öffnen"),
                        {static_cast<long long>(error)}),
                 t.Lookup("den Adapter neu einstecken; bleibt es so, ist der Adapter defekt: "
                          "einen anderen nehmen"),
                 t);
}

}  // namespace tq58
