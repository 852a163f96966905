// The Update button: confirmation, file, name check, the switch into the update mode, the
// programming and the window restored, against a scripted device and the simulated one.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "state/Operations.h"
#include "state/Update.h"
#include "adapters/sim/SimBench.h"
#include "support/AppFixture.h"
#include "support/FakeBootloader.h"
#include "support/HexFiles.h"
#include "state/MainWindow.h"

namespace tq58::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

const Bytes UpdateModeFrame{0x58, 0xFF, 0x57};
const Bytes Handshake{0xC9};
const Bytes EndFrame{0xFF, 0xFF};

// A firmware file of `blocks` whole blocks from address 0, 16 bytes a record.
std::string Firmware(int blocks) {
  std::string text;
  for (int a = 0; a < blocks * BootloaderBlockSize; a += 16)
    text += DataRecord(static_cast<std::uint16_t>(a), Counting(16, static_cast<std::uint8_t>(a))) +
            "\r\n";
  return text + EndRecord + "\r\n";
}

class UpdateTest : public AppFixture {
 protected:
  UpdateTest() {
    WireMainForm(app);
    MainForm& f = app.form;
    for (Control* c : std::initializer_list<Control*>{&f.bbRead, &f.sbAbfrage, &f.bbSend})
      c->setEnabled(true);
    app.form.Memo1.onLineAdded = [this](const std::string& line) { logged.push_back(line); };
  }
  // Chooses the file in the dialog and clicks Update.
  void Update(const std::string& path) {
    host.files = {path};
    app.form.bbUpdate.Click();
  }
  void ExpectRestored() const {
    const MainForm& f = app.form;
    EXPECT_TRUE(f.enabled());
    EXPECT_TRUE(f.bbUpdate.visible());
    EXPECT_FALSE(f.lblUpdate.visible());
    EXPECT_EQ(f.Memo1.colour(), Colour::Window);
  }
  std::vector<std::string> Opens() const {
    std::vector<std::string> opens;
    std::copy_if(ftd.calls.begin(), ftd.calls.end(), std::back_inserter(opens),
                 [](const std::string& c) { return c.rfind("Open", 0) == 0; });
    return opens;
  }

  FakeBootloader device{ftd, app.form};
  TempDir dir;
  std::vector<std::string> logged;
};

TEST_F(UpdateTest, FileNames) {
  struct Case {
    std::string path;
    bool accepted;
  } const cases[] = {
      {"fw_tq58_v12.HEX", true},    {"/home/tech/TQ58.hex", true},
      {"/a.b/xTq58y.hEx", true},    {"TQ58.hex.bak", false},
      {"TQ5.hex", false},           {"/home/tech/TQ58/fw.hex", false},
      {"/home/TQ58.hex/fw", false}, {"TQ58", false},
      {"TQ58.hexx", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsFirmwareFileName(c.path), c.accepted) << c.path;

  // Refused by the click: the path, the line, nothing sent.
  for (const char* name : {"TQ58.hex.bak", "TQ5.hex", "TQ58/fw.hex"}) {
    SCOPED_TRACE(name);
    const std::string path = dir.Write(name, Firmware(1));
    app.form.Memo1.Clear();
    Update(path);
    EXPECT_THAT(Log(), ElementsAre(path, "Fehler: Falsche Datei!!!"));
    EXPECT_THAT(ftd.writes, IsEmpty());
    ExpectRestored();
  }
}

TEST_F(UpdateTest, AWholeUpdate) {
  const std::string path = dir.Write("fw_tq58_v12.HEX", Firmware(2));
  Update(path);

  ASSERT_EQ(host.confirmations.size(), 1u);
  EXPECT_EQ(host.confirmations[0].rfind("ACHTUNG:\nDas Update wird auf eigene Gefahr", 0), 0u);
  ASSERT_EQ(ftd.writes.size(), 5u);
  EXPECT_EQ(ftd.writes[0], UpdateModeFrame);
  EXPECT_EQ(ftd.writes[1], Handshake);
  EXPECT_EQ(ftd.writes[4], EndFrame);
  EXPECT_THAT(std::vector<std::string>(logged.begin(), logged.begin() + 4),
              ElementsAre(path, "-> schalte Gerät in den Updatemodus !",
                          "Updatemodus eingeschaltet!", "Verbindungsaufbau"));
  EXPECT_THAT(Log(), ElementsAre("Programmierung erfolgreich!", "Bitte neu verbinden!"));

  // While the blocks went out: the window locked, the label up, the log yellow.
  ASSERT_EQ(device.blocks.size(), 2u);
  for (const auto& b : device.blocks) {
    EXPECT_FALSE(b.formEnabled);
    EXPECT_TRUE(b.labelVisible);
    EXPECT_FALSE(b.updateVisible);
    EXPECT_EQ(b.memo, Colour::Yellow);
  }
  ExpectRestored();
  const MainForm& f = app.form;
  EXPECT_FALSE(f.bbRead.enabled());
  EXPECT_FALSE(f.sbAbfrage.enabled());
  EXPECT_FALSE(f.bbSend.enabled());
  // Opened for the switch, for the bootloader, and again for normal work.
  EXPECT_EQ(Opens().size(), 3u);
  EXPECT_TRUE(app.device.PortOpen());
}

TEST_F(UpdateTest, NoConfirmationNoUpdate) {
  app.Log("before");
  app.form.Memo1.setColour(Colour::Yellow);
  host.answers = {false};
  Update(dir.Write("TQ58.hex", Firmware(1)));
  EXPECT_THAT(Log(), ElementsAre("before"));
  EXPECT_EQ(app.form.Memo1.colour(), Colour::Window);
  EXPECT_EQ(host.files.size(), 1u);  // the dialog was not opened
  EXPECT_THAT(ftd.writes, IsEmpty());

  // Without warnings no question is asked.
  app.WarningsEnabled = false;
  host.confirmations.clear();
  Update(dir.Write("TQ58.hex", Firmware(1)));
  EXPECT_THAT(host.confirmations, IsEmpty());
  EXPECT_THAT(Log(), ElementsAre("Programmierung erfolgreich!", "Bitte neu verbinden!"));
}

TEST_F(UpdateTest, ACancelledDialogRestoresOnly) {
  app.form.bbUpdate.Click();  // no file chosen
  EXPECT_THAT(Log(), IsEmpty());
  EXPECT_THAT(ftd.writes, IsEmpty());
  ExpectRestored();
}

// A file that cannot be read, or is no Intel HEX, is found out before the device is switched:
// the device is never left waiting in its update mode.
TEST_F(UpdateTest, AFileThatCannotBeProgrammedLeavesTheDeviceAlone) {
  const std::string missing = (dir.path() / "TQ58_missing.hex").string();
  const std::string folder = (dir.path() / "TQ58.hex").string();
  std::filesystem::create_directories(folder);
  const std::string damaged = dir.Write("TQ58_bad.hex", DataRecord(0, {1, 2}) + "\n" +
                                                            DataRecord(2, {3}).replace(9, 2, "04") +
                                                            "\n" + EndRecord + "\n");
  struct Case {
    std::string path, line;
  } const cases[] = {
      {missing, "Fehler: kann Datei nicht öffnen"},
      {folder, "Fehler: kann Datei nicht öffnen"},
      {damaged, "Fehler: Datei " + damaged + " ist kein gueltges Hex-File"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    app.form.Memo1.Clear();
    Update(c.path);
    EXPECT_THAT(Log(), ElementsAre(c.path, c.line));
    EXPECT_THAT(ftd.writes, IsEmpty());
    EXPECT_THAT(Opens(), IsEmpty());
    ExpectRestored();
  }
}

TEST_F(UpdateTest, NoAdapter) {
  ftd.adapters[0].openFails = true;
  const std::string path = dir.Write("TQ58.hex", Firmware(1));
  Update(path);
  EXPECT_THAT(Log(), ElementsAre(path, "-> schalte Gerät in den Updatemodus !",
                                 "-> AUFRUF Updatemodus FEHLGESCHLAGEN!"));
  EXPECT_THAT(host.beeps, ElementsAre(MB_ICONWARNING));
  EXPECT_EQ(app.form.cbCom.colour(), Colour::Red);
  EXPECT_THAT(ftd.writes, IsEmpty());
  ExpectRestored();
}

TEST_F(UpdateTest, AnyAnswerToTheUpdateModeCommandCountsOnlyAReadErrorStops) {
  app.device.SetTraceEnabled(true);
  const std::string path = dir.Write("TQ58.hex", Firmware(1));
  struct Case {
    int answer;
    std::string trace;
  } const cases[] = {{0x58, "Read: 88, 1"}, {0x00, "Read: 0, 1"}, {Silence, "Read: 0, 0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    logged.clear();
    ftd.writes.clear();
    device.updateModeAnswer = c.answer;
    Update(path);
    // The trace clears the log before its line.
    EXPECT_THAT(logged,
                ::testing::IsSupersetOf({c.trace, std::string("Updatemodus eingeschaltet!")}));
    EXPECT_EQ(ftd.writes.size(), 4u);
  }

  // A read that fails is an adapter gone: the switch failed, and its handle is forgotten.
  app.device.ClosePort();
  ftd.readFails = true;
  logged.clear();
  ftd.writes.clear();
  host.beeps.clear();
  Update(path);
  EXPECT_THAT(ftd.writes, ElementsAre(UpdateModeFrame));
  EXPECT_EQ(logged.back(), "-> AUFRUF Updatemodus FEHLGESCHLAGEN!");
  EXPECT_THAT(host.beeps, ElementsAre(MB_ICONWARNING));
  EXPECT_FALSE(app.device.PortOpen());
  ExpectRestored();
}

TEST_F(UpdateTest, OnlyTheApplicationAreaIsSentUndefinedBytesAsFF) {
  app.WarningsEnabled = false;
  Update(dir.Write("TQ58.hex", DataRecord(0, {1, 2}) + "\n" + DataRecord(0x39FE, {0xAA, 0xBB}) +
                                   "\n" + DataRecord(0x3A00, {0xCC}) + "\n" +
                                   UpperAddressRecord(1) + "\n" + DataRecord(0, {0xDD}) + "\n" +
                                   EndRecord + "\n"));
  ASSERT_EQ(ftd.writes.size(), 2u + 232u + 1u);
  const Bytes& first = ftd.writes[2];
  EXPECT_EQ(first[0], 0);
  EXPECT_EQ(first[2], 1);
  EXPECT_EQ(first[3], 2);
  EXPECT_TRUE(std::all_of(first.begin() + 4, first.end() - 1, [](auto b) { return b == 0xFF; }));
  const Bytes& last = ftd.writes[2 + 231];
  EXPECT_EQ(last[0] | last[1] << 8, 231);
  EXPECT_EQ(last[64], 0xAA);
  EXPECT_EQ(last[65], 0xBB);
  for (const auto& b : device.blocks) EXPECT_LT(b.block, 232);

  // Data beyond the area only: nothing to program.
  ftd.writes.clear();
  Update(dir.Write("TQ58.hex", DataRecord(0x3A00, {0xCC}) + "\n" + EndRecord + "\n"));
  EXPECT_THAT(ftd.writes, ElementsAre(UpdateModeFrame, Handshake, EndFrame));
}

TEST_F(UpdateTest, NothingElseStartsWhileTheBlocksGoOut) {
  MainForm& f = app.form;
  f.Timer1.setEnabled(true);
  host.onProcessMessages = [&] {
    f.Timer1.onTimer();
    for (Button* b : {&f.bbRead, &f.bbConnect, &f.bbSearchCom, &f.bbSend, &f.bbUpdate,
                      &f.bbReadVersion, &f.bbDisconnect})
      b->onClick();
  };
  Update(dir.Write("TQ58.hex", Firmware(2)));
  EXPECT_EQ(host.processed, 2);
  EXPECT_EQ(ftd.writes.size(), 5u);
  EXPECT_THAT(ftd.writes, Not(Contains(ReadOutFrame)));
  EXPECT_TRUE(ftd.bitModes.empty());
  EXPECT_EQ(host.confirmations.size(), 1u);
  EXPECT_EQ(Log().back(), "Bitte neu verbinden!");
}

// The whole road against the simulated device: connect, update, and the device counts it.
TEST(UpdateOnTheSimulatedDevice, ProgramsTheAreaAndRaisesTheUpdateCounter) {
  VirtualClock clock;
  std::unique_ptr<SimBench> bench = MakeSimulatedBench(clock);
  ScriptedHost host;
  App app{*bench, host, clock};
  WireMainForm(app);
  app.WarningsEnabled = false;
  SimDevice& device = *bench->FindDevice(1);
  const std::uint8_t counter = device.UpdateCounter();
  ASSERT_TRUE(ConnectDevice(app).ok());

  TempDir dir;
  const std::string path = dir.Write("TQ58_full.hex", Firmware(232));
  MemoryRegion expected;
  ASSERT_EQ(ReadApplicationImage(path, expected), ImageRead::Ok);
  host.files = {path};
  host.processed = 0;
  const Millis start = clock.Now();
  app.form.bbUpdate.Click();
  EXPECT_THAT(app.form.Memo1.lines(),
              ElementsAre("Programmierung erfolgreich!", "Bitte neu verbinden!"));
  EXPECT_EQ(device.UpdateCounter(), counter + 1);
  EXPECT_EQ(device.FirmwareImage(), expected.buffer);
  EXPECT_EQ(host.processed, 232);
  // 232 blocks of 135 characters on the line at 2400 baud, at least.
  EXPECT_GE(clock.Now() - start, 232 * 135 * 10 * 1000 / 2400);
  EXPECT_TRUE(app.device.PortOpen());
}

// An update started while Live runs: Live is released before the device is switched, as its
// button does, and the window ends as after any update, ready to connect again.
TEST(UpdateOnTheSimulatedDevice, StartedDuringLiveReleasesLiveAndLeavesConnectUsable) {
  VirtualClock clock;
  std::unique_ptr<SimBench> bench = MakeSimulatedBench(clock);
  ScriptedHost host;
  App app{*bench, host, clock};
  WireMainForm(app);
  MainForm& f = app.form;
  ASSERT_TRUE(ConnectDevice(app).ok());
  f.sbAbfrage.Toggle();
  ASSERT_TRUE(f.Timer1.enabled());
  f.Timer1.onTimer();  // one tick of Live
  ASSERT_TRUE(f.sbAbfrage.down());

  TempDir dir;
  host.files = {dir.Write("TQ58_full.hex", Firmware(4))};
  // The event loop turns while the blocks go out: Live's ticks come then too.
  host.onProcessMessages = [&] {
    if (f.Timer1.enabled()) f.Timer1.onTimer();
  };
  f.bbUpdate.Click();
  host.onProcessMessages = nullptr;
  ASSERT_THAT(f.Memo1.lines(), ElementsAre("Programmierung erfolgreich!", "Bitte neu verbinden!"));

  // The ticks the timer would still give after the update.
  for (int tick = 0; tick < 3 && f.Timer1.enabled(); ++tick) f.Timer1.onTimer();
  EXPECT_FALSE(f.Timer1.enabled());
  EXPECT_FALSE(f.sbAbfrage.down());
  EXPECT_THAT(f.Memo1.lines(), ElementsAre("Programmierung erfolgreich!", "Bitte neu verbinden!"));
  for (const Control* c : std::initializer_list<const Control*>{
           &f.gbDongle, &f.bbConnect, &f.bbSearchCom, &f.cbCom, &f.bbDisconnect, &f.bbLoad,
           &f.bbSave, &f.bbUpdate, &f.gbVersion})
    EXPECT_TRUE(c->effectivelyEnabled()) << c->name();
  // The configuration mode's controls wait for the next connect.
  for (const Control* c : std::initializer_list<const Control*>{&f.bbRead, &f.sbAbfrage, &f.bbSend})
    EXPECT_FALSE(c->effectivelyEnabled()) << c->name();

  // Connect works again, and Live with it.
  f.bbConnect.Click();
  EXPECT_TRUE(f.sbAbfrage.enabled());
  EXPECT_TRUE(f.bbRead.enabled());
}

}  // namespace
}  // namespace tq58::test
