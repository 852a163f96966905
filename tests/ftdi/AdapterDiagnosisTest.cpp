// tq58ctl doctor's diagnosis over the chip model: each state of an adapter and what is said
// about it, and LibFtdi explaining a failed open in the same words.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "FakeUsb.h"
#include "adapters/libftdi/AdapterDiagnosis.h"
#include "adapters/libftdi/DeviceIdentity.h"
#include "adapters/libftdi/LibFtdi.h"

namespace tq58::test {
namespace {

using Kinds = std::vector<FindingKind>;

// The search is case-sensitive, which the German test relies on, and an empty part counts as
// present.
bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Fills the fields in their declared order: driver, tty, USB device node, holders. Without holders
// the driver is merely bound, which leaves the adapter ready; with holders the adapter counts as
// held by a program.
UsbDeviceUse FtdiSio(std::vector<std::string> holders = {}) {
  return {"ftdi_sio", "/dev/ttyUSB0", "/dev/bus/usb/001/005", std::move(holders)};
}

// One row of the table both tests below walk through. The kinds are compared in order, and ready
// is stated separately because a finding need not rule it out: a latency stuck at 16 ms is
// reported while the adapter stays ready. The name is also the key into the German texts, so
// renaming a row here silently drops its German wording checks.
struct ChipCase {
  const char* name;
  std::function<void(FakeChip&, FakeBus&)> state;
  Kinds kinds;
  bool ready;
  // Parts of the first finding's line, or of the ready line when there is no finding.
  std::vector<std::string> says;
};

// Built on the first call and shared by both tests. The rows hold functions that change a chip
// handed to them, not chips, so running a row leaves nothing behind for the next test.
const std::vector<ChipCase>& ChipCases() {
  static const std::vector<ChipCase> cases{
      {"set up for the program",
       [](FakeChip&, FakeBus&) {},
       {},
       true,
       {"ready: adapter ", "(FT232R, USB 1-3)", "CBUS2 and CBUS3 are GPIO, latency timer 2 ms"}},
      {"ftdi_sio bound, nobody on its tty",
       [](FakeChip& c, FakeBus&) { c.use = FtdiSio(); },
       {},
       true,
       {"ready: "}},
      {"CBUS0 and CBUS1 are LEDs",
       [](FakeChip& c, FakeBus&) {
         c.cbus = {3, 2, CbusIoModeFt232r, CbusIoModeFt232r};
       },
       {},
       true,
       {"ready: "}},
      {"no permission, no rule",
       [](FakeChip& c, FakeBus&) { c.accessDenied = true; },
       {FindingKind::NoPermission},
       false,
       {"may not open it", "60-tq58-ftdi.rules is not installed", "-- fix: sudo install",
        "/etc/udev/rules.d/", "udevadm control --reload", "re-plug"}},
      {"no permission although the rule is there",
       [](FakeChip& c, FakeBus& b) {
         c.accessDenied = true;
         // The refusal is the same as in the row before. The installed rule alone turns the advice
         // from installing the rule into re-plugging, and its path has to appear in the line.
         b.installedRule = "/usr/lib/udev/rules.d/60-tq58-ftdi.rules";
       },
       {FindingKind::NoPermission},
       false,
       {"although the udev rule is installed (/usr/lib/udev/rules.d/60-tq58-ftdi.rules)",
        "-- fix: re-plug", "plugdev"}},
      {"ftdi_sio may not be detached",
       [](FakeChip& c, FakeBus&) {
         c.use = FtdiSio();
         // A refused detach counts as missing permission. The row "ftdi_sio stays" has the same
         // bound driver but ends in DriverStaysBound, because there the driver itself does not let
         // go.
         c.detachDenied = true;
       },
       {FindingKind::NoPermission},
       false,
       {"may not detach the ftdi_sio driver"}},
      {"a terminal on its tty",
       [](FakeChip& c, FakeBus&) { c.use = FtdiSio({"minicom (pid 4242)"}); },
       {FindingKind::HeldByProgram},
       false,
       {"/dev/ttyUSB0 is open in minicom (pid 4242)", "-- fix: close minicom (pid 4242)"}},
      {"claimed by a program that is seen",
       [](FakeChip& c, FakeBus&) {
         // A claim made through libusb shows as the driver usbfs and has no tty, so the finding
         // says "in use by" with the holder's name instead of naming a tty that is open.
         c.use = {"usbfs", "", "/dev/bus/usb/001/005", {"tq58-manager (pid 77)"}};
         c.claimedElsewhere = true;
       },
       {FindingKind::HeldByProgram},
       false,
       {"it is in use by tq58-manager (pid 77)", "-- fix: close tq58-manager (pid 77)"}},
      {"claimed by a program of another user",
       [](FakeChip& c, FakeBus&) {
         // With no holder to name, the finding can only say that some program has the adapter. The
         // fix then uses the device node in an lsof command, run with sudo so that it also sees
         // other users' processes.
         c.use = {"usbfs", "", "/dev/bus/usb/001/005", {}};
         c.claimedElsewhere = true;
       },
       {FindingKind::HeldByProgram},
       false,
       {"another program has claimed it", "sudo lsof /dev/bus/usb/001/005"}},
      {"ftdi_sio stays",
       [](FakeChip& c, FakeBus&) {
         c.use = FtdiSio();
         // The "1-3:1.0" in the expected unbind command comes from where the test attaches the
         // chip: bus 1, port 3, then configuration 1 and interface 0 in the sysfs notation.
         c.driverDetachable = false;
       },
       {FindingKind::DriverStaysBound},
       false,
       {"the ftdi_sio driver holds it and could not be detached",
        "echo -n 1-3:1.0 | sudo tee /sys/bus/usb/drivers/ftdi_sio/unbind"}},
      {"refused otherwise",
       [](FakeChip& c, FakeBus&) { c.openError = -12; },
       {FindingKind::OpenRefused},
       false,
       {"it cannot be opened", "[-12]"}},
      {"refuses the latency timer",
       [](FakeChip& c, FakeBus&) { c.latencyFails = true; },
       {FindingKind::LatencyRefused},
       false,
       {"refuses the latency timer"}},
      {"keeps its 16 ms latency",
       [](FakeChip& c, FakeBus&) { c.latencyIgnored = true; },
       {FindingKind::LatencySlow},
       true,
       {"latency timer stays at 16 ms", "up to 16 ms late"}},
      {"EEPROM unreadable",
       [](FakeChip& c, FakeBus&) { c.eepromError = EepromUnreadable; },
       {FindingKind::EepromUnusable},
       false,
       {"cannot be read", "run tq58ctl doctor again"}},
      {"EEPROM blank",
       [](FakeChip& c, FakeBus&) { c.eepromError = EepromBlank; },
       {FindingKind::EepromUnusable},
       false,
       {"blank", "ftdi_eeprom", "cbus2=IOMODE, cbus3=IOMODE"}},
      {"EEPROM checksum wrong",
       [](FakeChip& c, FakeBus&) { c.eepromError = EepromInvalid; },
       {FindingKind::EepromUnusable},
       false,
       {"checksum", "cbus2=IOMODE, cbus3=IOMODE"}},
      {"CBUS3 drives the TX LED",
       [](FakeChip& c, FakeBus&) { c.cbus[3] = 3; },  // CBUS_TXLED
       {FindingKind::CbusNotGpio},
       false,
       {"CBUS3 is TXLED in the EEPROM, not GPIO", "-- fix: program the EEPROM",
        "cbus3=IOMODE, then re-plug"}},
      {"CBUS2 and CBUS3 both wrong",
       [](FakeChip& c, FakeBus&) {
         c.cbus = {CbusIoModeFt232r, CbusIoModeFt232r, 0, 1};
       },
       {FindingKind::CbusNotGpio, FindingKind::CbusNotGpio},
       false,
       {"CBUS2 is TXDEN"}},
      {"pulled out between scan and open",
       [](FakeChip& c, FakeBus&) { c.openError = -3; },
       {FindingKind::Gone},
       false,
       {"went away", "-- fix: plug it in again"}},
  };
  return cases;
}

// The bus keeps a reference to the clock, so the clock has to stay declared before it: members are
// built in this order and destroyed in reverse.
class AdapterDiagnosisTest : public ::testing::Test {
 protected:
  VirtualClock clock{10'000};
  FakeBus bus{clock};
};

TEST_F(AdapterDiagnosisTest, EachStateOfAnAdapterHasItsFindings) {
  for (const ChipCase& c : ChipCases()) {
    // A new bus for each row keeps the chips and the installed rule of one row out of the next.
    FakeBus fresh(clock);
    auto chip = fresh.Attach(Device(0x6001, 0x0600, 1, {3}, "A50285BI"));
    // Has to follow Attach, which puts the CBUS lines into I/O mode. That default is why the first
    // row, which changes nothing, is ready.
    c.state(*chip, fresh);
    const AdapterDiagnosis diagnosis = DiagnoseAdapters(fresh);

    Kinds kinds;
    for (const AdapterFinding& f : diagnosis.findings) kinds.push_back(f.kind);
    EXPECT_EQ(kinds, c.kinds) << c.name;
    EXPECT_EQ(diagnosis.ready.size(), c.ready ? 1u : 0u) << c.name;
    const std::vector<std::string> lines = diagnosis.Lines();
    // The first line is indexed below. A failure here ends the whole test, so the rows after it
    // are not run.
    ASSERT_FALSE(lines.empty()) << c.name;
    // In the 16 ms row the adapter has both a finding and a ready line. The finding must come
    // first for its parts to be found here.
    for (const std::string& part : c.says)
      EXPECT_TRUE(Has(lines[0], part)) << c.name << ": " << lines[0];
    // One line a finding, each naming its adapter and its fix.
    for (const AdapterFinding& f : diagnosis.findings) {
      // Works on a copy, so that the chip keeps its serial. Without a serial the id falls back to
      // the USB path, and the expected id must be derived the same way.
      UsbDeviceInfo listed = chip->info;  // the serial hides from a user without access
      if (chip->accessDenied) listed.serial.reset();
      EXPECT_EQ(f.portId, PortIdFor(listed)) << c.name;
      EXPECT_TRUE(f.Line().starts_with(f.adapter + ": ")) << c.name;
      EXPECT_FALSE(f.fix.empty()) << c.name;
      EXPECT_FALSE(Has(f.Line(), "\n")) << c.name;
    }
    // Looked at, given back, and the device behind it never restarted.
    EXPECT_FALSE(chip->open) << c.name;
    // Compares the two counts instead of expecting one open, because an adapter whose tty a
    // program holds is not opened at all and both counts stay 0.
    EXPECT_EQ(chip->closes, chip->opens) << c.name;
    // The list records every mask set in CBUS bit-bang, so an empty one shows that the functions
    // were read without switching the lines over.
    EXPECT_TRUE(chip->cbusMasks.empty()) << c.name;
    EXPECT_EQ(chip->bitMode, 0) << c.name;
  }
}

// In tq58ctl's German every state reads in German, down to the separators; by default (above)
// in English, as the window shows a failed open.
TEST_F(AdapterDiagnosisTest, EachStateReadsInGermanWithTheGermanTexts) {
  // Keyed by the names of the rows in ChipCases. A row without an entry still goes through the
  // general checks for German in the loop.
  const std::map<std::string, std::vector<std::string>> says{
      {"set up for the program",
       {"bereit: Adapter ", "(FT232R, USB 1-3): CBUS2 und CBUS3 sind GPIO, Latenz-Timer 2 ms"}},
      {"no permission, no rule",
       {": der Benutzer darf ihn nicht öffnen, und die udev-Regel 60-tq58-ftdi.rules ist nicht "
        "installiert -- Abhilfe: sudo install"}},
      {"CBUS3 drives the TX LED",
       {"CBUS3 ist im EEPROM TXLED, nicht GPIO (I/O-Modus) -- Abhilfe: das EEPROM mit "
        "ftdi_eeprom (Paket ftdi-eeprom) programmieren, cbus3=IOMODE, dann den Adapter neu "
        "einstecken"}},
      {"keeps its 16 ms latency", {"sein Latenz-Timer bleibt bei 16 ms statt der 2 ms"}},
  };
  Catalogue german;
  german.UseLanguage("de");
  for (const ChipCase& c : ChipCases()) {
    FakeBus fresh(clock);
    auto chip = fresh.Attach(Device(0x6001, 0x0600, 1, {3}, "A50285BI"));
    c.state(*chip, fresh);
    const std::vector<std::string> lines = DiagnoseAdapters(fresh, german).Lines(german);
    ASSERT_FALSE(lines.empty()) << c.name;
    // Goes through all lines, not just the first, so the second finding of the row with CBUS2 and
    // CBUS3 both wrong is covered too.
    for (const std::string& line : lines) {
      // A finding carries the separator before its fix, while a ready line has no fix and is
      // recognised by its beginning.
      EXPECT_TRUE(Has(line, " -- Abhilfe: ") || line.starts_with("bereit: Adapter "))
          << c.name << ": " << line;
      // German writes the noun with a capital, so "Adapter" passes and "adapter" gives away a text
      // left in English. A German compound ending in a small "adapter" would fail here as well.
      EXPECT_FALSE(Has(line, " -- fix: ") || Has(line, "adapter")) << c.name << ": " << line;
    }
    if (const auto it = says.find(c.name); it != says.end()) {
      for (const std::string& part : it->second)
        EXPECT_TRUE(Has(lines[0], part)) << c.name << ": " << lines[0];
    }
  }
  // The bus itself, too.
  EXPECT_EQ(DiagnoseAdapters(bus, german).Lines(german),
            std::vector<std::string>{"kein FTDI-Adapter am USB-Bus -- Abhilfe: den Adapter "
                                     "einstecken und prüfen, ob 'lsusb -d 0403:' ihn listet"});
}

// The two chip families number their CBUS functions differently. The same EEPROM value must
// therefore be judged by the table of the chip it was read from.
TEST_F(AdapterDiagnosisTest, TheFtXIsReadWithItsOwnCodes) {
  auto chip = bus.Attach(Device(0x6015, 0x1000, 2, {1, 4}, "FTX00002"));
  EXPECT_EQ(DiagnoseAdapters(bus).Lines(),
            std::vector<std::string>{"ready: " + AdapterName(chip->info) +
                                     ": CBUS2 and CBUS3 are GPIO, latency timer 2 ms"});
  EXPECT_TRUE(Has(AdapterName(chip->info), "(FT-X, USB 2-1.4)"));

  // CBUS_IOMODE of the FT232R is CBUSX_TXDEN on the FT-X.
  chip->cbus = {CbusIoModeFtX, CbusIoModeFtX, CbusIoModeFt232r, 4};
  // CBUS2 now holds the value that means I/O mode on an FT232R. Judged by that chip's table it
  // would pass; on the FT-X it has to be a finding.
  const std::vector<std::string> lines = DiagnoseAdapters(bus).Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(Has(lines[0], "CBUS2 is CLK24 in the EEPROM")) << lines[0];
  // The fix has to use the FT-X's own setting name, cbusx2, where the FT232R's is cbus2.
  EXPECT_TRUE(Has(lines[0], "cbusx2=IOMODE")) << lines[0];
  EXPECT_TRUE(Has(lines[1], "CBUS3 is PWREN in the EEPROM")) << lines[1];
}

TEST_F(AdapterDiagnosisTest, WhatTheBusHolds) {
  struct Case {
    const char* name;
    std::function<void(FakeBus&)> attach;
    std::vector<std::string> lines;  // their beginnings
  };
  const Case cases[] = {
      {"nothing", [](FakeBus&) {}, {"no FTDI adapter on the USB bus -- fix: plug the adapter in"}},
      {"a scan that fails",
       [](FakeBus& b) { b.scanFails = true; },
       {"the USB bus cannot be scanned (libusb error -5) -- fix: "}},
      {"only chips the program does not take",
       [](FakeBus& b) {
         // Attached at port 4 before the one at port 2, while the expected lines have 1-2 before
         // 1-4. The order follows the ports and not the order of attaching.
         b.Attach(Device(0x6010, 0x0700, 1, {4}, "FT2232H1"));
         // Has the same product id, 0x6001, as the FT232R. The device revision 0x0400 is what
         // marks it as another chip.
         b.Attach(Device(0x6001, 0x0400, 1, {2}, "BM000001"));
       },
       {"no FT232R or FT-X adapter on the USB bus -- fix: ",
        "FTDI device FT232BM at USB 1-2: TQ58-Manager does not use this chip",
        "FTDI device FT2232H at USB 1-4: TQ58-Manager does not use this chip"}},
      {"one ready, one taken, in port order",
       [](FakeBus& b) {
         b.Attach(Device(0x6015, 0x1000, 1, {5}, "FTX00002"));
         // A claim, unlike denied access, leaves the serial readable, so the adapter still goes by
         // the id made from its serial. No holder is set, hence the wording without a program's
         // name.
         b.Attach(Device(0x6001, 0x0600, 1, {2}, "A50285BI"))->claimedElsewhere = true;
       },
       {"adapter " + std::to_string(PortIdFromText("A50285BI")) +
            " (FT232R, USB 1-2): another program has claimed it",
        "ready: adapter " + std::to_string(PortIdFromText("FTX00002")) + " (FT-X, USB 1-5): "}},
  };
  for (const Case& c : cases) {
    FakeBus fresh(clock);
    c.attach(fresh);
    const std::vector<std::string> lines = DiagnoseAdapters(fresh).Lines();
    // The loop indexes both lists by the same i, so their lengths must agree before it starts.
    ASSERT_EQ(lines.size(), c.lines.size()) << c.name;
    for (std::size_t i = 0; i < lines.size(); ++i)
      EXPECT_TRUE(lines[i].starts_with(c.lines[i])) << c.name << ": " << lines[i];
  }
}

TEST_F(AdapterDiagnosisTest, ReadinessIsPerAdapter) {
  auto taken = bus.Attach(Device(0x6001, 0x0600, 1, {2}, "A50285BI"));
  bus.Attach(Device(0x6001, 0x0600, 1, {3}, "A50285BJ"));
  // This also hides the serial, so the adapter is now known by the id of its path, 1-2.
  taken->accessDenied = true;
  const AdapterDiagnosis diagnosis = DiagnoseAdapters(bus);
  EXPECT_TRUE(diagnosis.Ready(PortIdFromText("A50285BJ")));
  // The description has no serial and so yields the path id, under which the refused adapter has
  // its finding.
  EXPECT_FALSE(diagnosis.Ready(PortIdFor(Device(0x6001, 0x0600, 1, {2}))));
  EXPECT_FALSE(diagnosis.Ready(PortIdFromText("A50285BI")));  // its serial is not readable
}

TEST_F(AdapterDiagnosisTest, AProgramOnTheTtyKeepsIt) {
  auto chip = bus.Attach(Device(0x6001, 0x0600, 1, {3}, "A50285BI"));
  // Two holders still make one finding, with their names joined by a comma in the order given.
  chip->use = FtdiSio({"minicom (pid 4242)", "cat (pid 17)"});
  const std::vector<std::string> lines = DiagnoseAdapters(bus).Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(Has(lines[0], "open in minicom (pid 4242), cat (pid 17)")) << lines[0];
  EXPECT_EQ(chip->opens, 0);  // opening would have taken the port from them
}

// The window's hint and the doctor's line for the same refusal are one and the same.
TEST_F(AdapterDiagnosisTest, LibFtdiExplainsAFailedOpenAsTheDoctorDoes) {
  // Each of these states leads to exactly one finding, which the comparison with the single hint
  // of an open depends on.
  const std::function<void(FakeChip&, FakeBus&)> states[] = {
      [](FakeChip& c, FakeBus&) { c.accessDenied = true; },
      [](FakeChip& c, FakeBus& b) {
        c.accessDenied = true;
        b.installedRule = "/etc/udev/rules.d/60-tq58-ftdi.rules";
      },
      [](FakeChip& c, FakeBus&) {
        c.use = {"usbfs", "", "/dev/bus/usb/001/009", {"tq58ctl (pid 81)"}};
        c.claimedElsewhere = true;
      },
      [](FakeChip& c, FakeBus&) {
        c.use = FtdiSio();
        c.driverDetachable = false;
      },
      [](FakeChip& c, FakeBus&) { c.latencyFails = true; },
  };
  for (const auto& state : states) {
    // The state is set up on separate buses because LibFtdi takes ownership of the one it is
    // given, while DiagnoseAdapters just borrows its bus.
    auto doctorBus = std::make_unique<FakeBus>(clock);
    state(*doctorBus->Attach(Device(0x6001, 0x0600, 1, {3}, "A50285BI")), *doctorBus);
    const AdapterDiagnosis diagnosis = DiagnoseAdapters(*doctorBus);
    ASSERT_EQ(diagnosis.findings.size(), 1u);

    auto windowBus = std::make_unique<FakeBus>(clock);
    state(*windowBus->Attach(Device(0x6001, 0x0600, 1, {3}, "A50285BI")), *windowBus);
    std::ostringstream diagnostics;
    LibFtdi ftd(clock, std::move(windowBus), &diagnostics);
    // The id is taken from the list and not worked out from the serial, since in the states
    // without access the serial cannot be read and the id follows the path.
    const std::vector<std::uint32_t> portIds = ftd.List(4);
    ASSERT_EQ(portIds.size(), 1u);
    EXPECT_EQ(ftd.Open(portIds[0], 2400), nullptr);
    EXPECT_EQ(ftd.LastOpenHint(), diagnosis.findings[0].Line());
    // Compares the whole stream, so the refusal must be written exactly once, with the prefix that
    // the hint itself does not have.
    EXPECT_EQ(diagnostics.str(), "tq58: " + diagnosis.findings[0].Line() + "\n");

    // In the session's language: German for tq58ctl --lang de, its texts as they stand.
    Catalogue german;
    german.UseLanguage("de");
    auto germanBus = std::make_unique<FakeBus>(clock);
    state(*germanBus->Attach(Device(0x6001, 0x0600, 1, {3}, "A50285BI")), *germanBus);
    std::ostringstream germanDiagnostics;
    LibFtdi inGerman(clock, std::move(germanBus), &germanDiagnostics, german);
    ASSERT_EQ(inGerman.List(4), portIds);
    EXPECT_EQ(inGerman.Open(portIds[0], 2400), nullptr);
    // The finding was made without a catalogue and must still come out in German, so its language
    // can be chosen when the line is put together.
    EXPECT_EQ(inGerman.LastOpenHint(), diagnosis.findings[0].Line(german));
    // Without this check the test would also pass if both sides ignored the catalogue and stayed
    // English.
    EXPECT_NE(inGerman.LastOpenHint(), ftd.LastOpenHint());
    EXPECT_EQ(germanDiagnostics.str(), "tq58: " + diagnosis.findings[0].Line(german) + "\n");

    // A new list starts without it.
    ASSERT_EQ(ftd.List(4), portIds);
    EXPECT_EQ(ftd.LastOpenHint(), "");
  }
}

TEST_F(AdapterDiagnosisTest, AnOpenThatSucceedsLeavesNoHint) {
  auto owned = std::make_unique<FakeBus>(clock);
  // The bus is about to be moved into the library. This shared pointer is what lets the test
  // change the chip afterwards.
  auto attached = owned->Attach(Device(0x6001, 0x0600, 1, {3}, "A50285BI"));
  attached->accessDenied = true;
  // No stream for diagnostics this time; the hint has to be kept regardless.
  LibFtdi ftd(clock, std::move(owned), nullptr);
  std::vector<std::uint32_t> portIds = ftd.List(4);
  ASSERT_EQ(portIds.size(), 1u);
  EXPECT_EQ(ftd.Open(portIds[0], 2400), nullptr);
  EXPECT_NE(ftd.LastOpenHint(), "");
  attached->accessDenied = false;
  portIds = ftd.List(4);  // the serial is readable now, and names the adapter
  ASSERT_EQ(portIds.size(), 1u);
  EXPECT_NE(ftd.Open(portIds[0], 2400), nullptr);
  // The second List has already cleared the hint, so this shows that the successful open did not
  // set a new one.
  EXPECT_EQ(ftd.LastOpenHint(), "");
}

}  // namespace
}  // namespace tq58::test
