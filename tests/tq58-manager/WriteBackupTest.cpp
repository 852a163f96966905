// Nothing written without a way back: every operation that writes the simulated device keeps
// the device's setup first, and the transfer's question shows what it would change.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include "state/Calibration.h"
#include "state/Operations.h"
#include "state/WriteBackup.h"
#include "state/Update.h"
#include "state/IdTransfer.h"
#include "adapters/sim/SimBench.h"
#include "storage/Backups.h"
#include "support/HexFiles.h"
#include "support/ScriptedHost.h"
#include "state/MainWindow.h"
#include "state/MemoryEditor.h"

namespace tq58::test {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Frames that only read: the read-out, the version query, a cell read.
bool Reads(const SimFrameRecord& frame) {
  // 0xFF in the second byte is not enough to tell a read: the update-mode switch 0x58 0xFF 0x57
  // has it too, so the first byte decides. Frames need at least two bytes here.
  return frame.bytes[1] == 0xFE ||
         (frame.bytes[1] == 0xFF && (frame.bytes[0] == 0xDD || frame.bytes[0] == 0x02));
}

class WriteBackupTest : public ::testing::Test {
 protected:
  WriteBackupTest() {
    WireMainForm(app);
    CreateMainForm(app);
    FormShow(app);
    // Has to come before the hook is wrapped below, which moves out whatever app.BackupSetup holds
    // by then. The fixed time keeps the backups independent of the real clock.
    KeepBackups(app.device, BackupStore(dir.path() / "backups", [] {
                  return std::chrono::system_clock::time_point(std::chrono::hours(500000));
                }), app.catalogue);
    app.form.Memo1.onLineAdded = [this](const std::string& line) { logged.push_back(line); };
    // The device's frames when a backup is made, to see that none of them wrote.
    BackupHook keep = std::move(app.BackupSetup);
    // Notes the frame count before passing the call on, so the count is there even when the backup
    // itself fails.
    app.BackupSetup = [this, keep](std::uint16_t id, const SetupCells& cells) {
      framesAtBackup.push_back(Device().Frames().size());
      return keep(id, cells);
    };
  }
  // Looked up by the selected port on each call: after SelectPort(2) the same expression means the
  // other device. The port must have a simulated device, as the result is dereferenced unchecked.
  SimDevice& Device() { return *bench->FindDevice(app.device.SelectedPortId()); }
  std::vector<BackupEntry> Backups() const { return BackupStore(dir.path() / "backups").List(); }
  // Takes the 32 setup cells straight from the simulated device, not from what the app has read,
  // so the two can be compared.
  SetupCells DeviceCells() {
    SetupCells cells{};
    for (int n = 0; n < 32; ++n) cells[static_cast<std::size_t>(n)] = Device().Cell(n);
    return cells;
  }

  TempDir dir;
  VirtualClock clock;
  std::unique_ptr<SimBench> bench = MakeSimulatedBench(clock);
  ScriptedHost host;
  // Declared after bench, host and clock because it is constructed from them.
  App app{*bench, host, clock};
  // One entry per call of the backup hook. A count of frames so far is also the index of the first
  // frame sent after that call.
  std::vector<std::size_t> framesAtBackup;
  // Every line logged, also those that a later clear of the log took away.
  std::vector<std::string> logged;
};

struct WritingOperation {
  const char* name;
  std::function<Outcome(App&, const TempDir&)> run;
};

// The order matters: AFailedBackupAnsweredNoStopsTheWrite picks entries 0 and 4 by index.
const WritingOperation WritingOperations[] = {
    {"transfer",
     [](App& app, const TempDir&) {
       // Switches between 90 and 91 so that there is a change to transfer however often the
       // operation runs: 90 becomes 91, anything else becomes 90.
       app.form.udW1Max.setPosition(app.form.udW1Max.position() == 90 ? 91 : 90);
       return TransferSettings(app);
     }},
    {"calibration",
     [](App& app, const TempDir&) { return RunCalibrationCommand(app, CalibrationCommands()[0]); }},
    {"adjustment", [](App& app, const TempDir&) { return RunAutoAdjustment(app, 0, 0); }},
    {"ID transfer",
     [](App& app, const TempDir& dir) {
       // The same 4711 stands in the ID list file written below.
       app.form.edID.setText("4711");
       app.form.edPfadID.setText(
           dir.Write("ids.json", R"({"DATE": "2024", "IDS": [{"ID": 4711, "TYP": "TQ58"}]})"));
       return TransferDeviceId(app);
     }},
    {"memory editor write",
     [](App& app, const TempDir&) { return WriteCellUnverified(app, 100, 7); }},
    {"firmware update",
     [](App& app, const TempDir& dir) {
       return UpdateFirmware(
           app, dir.Write("TQ58.hex", DataRecord(0, {1, 2, 3}) + "\n" + EndRecord + "\n"));
     }},
};

// Runs each operation on a fresh connection and uses the frame counts to split the device's
// traffic into before and after the backup.
TEST_F(WriteBackupTest, EveryWritingOperationKeepsTheSetupFirst) {
  for (const WritingOperation& op : WritingOperations) {
    SCOPED_TRACE(op.name);
    // Old backups go first, so that the single one found below belongs to this operation.
    fs::remove_all(dir.path() / "backups");
    framesAtBackup.clear();
    ASSERT_TRUE(ConnectDevice(app).ok());
    const SetupCells before = DeviceCells();
    // Read anew in each round, since the ID transfer changes the device's ID for the operations
    // after it.
    const std::uint16_t id = Device().Id();
    // Taken after connecting, so the frames of the connect itself are not judged.
    const std::size_t start = Device().Frames().size();
    logged.clear();

    EXPECT_TRUE(op.run(app, dir).ok());

    // One backup, made before the first frame that writes, holding the setup the device had.
    const std::vector<BackupEntry> backups = Backups();
    ASSERT_EQ(backups.size(), 1u);
    ASSERT_EQ(framesAtBackup.size(), 1u);
    const auto& frames = Device().Frames().Entries();
    // Checks the frames from start up to, but not including, the count noted by the hook. If the
    // operation sent nothing before its backup, the range is empty and passes.
    EXPECT_TRUE(std::all_of(frames.begin() + static_cast<std::ptrdiff_t>(start),
                            frames.begin() + static_cast<std::ptrdiff_t>(framesAtBackup[0]),
                            Reads));
    const std::optional<SettingsFile> kept = ReadSettingsFile(backups[0].file.string());
    ASSERT_TRUE(kept);
    // The cells were copied before the operation ran, so a backup made after the write would
    // differ wherever the write changed the setup.
    EXPECT_EQ(kept->cells, before);
    EXPECT_EQ(kept->hwid, std::to_string(id));
    EXPECT_EQ(backups[0].deviceId, id);
    EXPECT_THAT(logged, Contains("Device settings backed up to " + backups[0].file.string()));
  }
}

TEST_F(WriteBackupTest, NoBackupWhenTheUserAnswersNo) {
  const std::function<void(App&)> handlers[] = {bbSendClick, bbAbgleich1Click, bbSendIDClick,
                                                bWriteClick, bbUpdateClick};
  ASSERT_TRUE(ConnectDevice(app).ok());
  host.defaultAnswer = false;
  for (const auto& handler : handlers) handler(app);
  // Five handlers, five questions: each No ends its operation without a further question about the
  // backup.
  EXPECT_EQ(host.confirmations.size(), std::size(handlers));
  EXPECT_FALSE(fs::exists(dir.path() / "backups"));
  EXPECT_TRUE(framesAtBackup.empty());
}

// Connects port 1 with a read-out, then port 2 without one, and writes a cell there: the app must
// not back up port 2 from the cells of port 1.
TEST_F(WriteBackupTest, AWriteWithoutAReadOutOfTheDeviceReadsItFirst) {
  // Port 2 connected without its read-out; port 1's read-out is not that device's.
  ASSERT_TRUE(ConnectDevice(app).ok());
  app.device.ClosePort();
  app.device.SelectPort(2);
  ASSERT_TRUE(ConnectDevice(app, {.readAll = false}).ok());
  // Counts the frames of port 2's device, as Device() follows the selected port.
  const std::size_t start = Device().Frames().size();

  ASSERT_TRUE(WriteCellUnverified(app, 100, 7).ok());
  const std::vector<BackupEntry> backups = Backups();
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(backups[0].deviceId, 4661);
  // The read-out, then the backup, then the write.
  const auto& frames = Device().Frames().Entries();
  // Exactly two frames. With start 3, the read-out is frame 3, the hook then sees 4 frames, the
  // write is frame 4 and the size ends at 5.
  ASSERT_EQ(frames.size(), start + 2);
  EXPECT_EQ(frames[start].bytes[0], 0xDD);
  EXPECT_EQ(framesAtBackup, std::vector<std::size_t>{start + 1});
  EXPECT_EQ(Device().Cell(100), 7);
}

TEST_F(WriteBackupTest, AFailedBackupAnsweredNoStopsTheWrite) {
  for (const int op : {0, 4}) {  // the transfer backs up inside its attempt, the others first
    SCOPED_TRACE(WritingOperations[op].name);
    ASSERT_TRUE(ConnectDevice(app).ok());
    fs::remove_all(dir.path() / "backups");
    // A plain file with the folder's name makes creating the folder fail, and with it the backup.
    dir.Write("backups", "a file where the folder should be");
    const SetupCells before = DeviceCells();
    const std::uint8_t cell100 = Device().Cell(100);
    const std::size_t start = Device().Frames().size();
    host.confirmations.clear();
    // Yes to the operation's own question, No to writing without a backup.
    host.answers = {true, false};
    host.defaultAnswer = false;

    const Outcome outcome = WritingOperations[op].run(app, dir);
    EXPECT_TRUE(outcome.failed());
    EXPECT_THAT(outcome.reason(), HasSubstr("NO backup of the settings (cannot create"));
    EXPECT_EQ(app.form.Memo1.lines().back(), outcome.reason());
    // The connect has already read the device out, so the refused operation sends no frame at all,
    // not even a read.
    EXPECT_EQ(Device().Frames().size(), start);
    EXPECT_EQ(DeviceCells(), before);
    EXPECT_EQ(Device().Cell(100), cell100);
    EXPECT_THAT(host.confirmations, Contains(HasSubstr("Write anyway, without a backup?")));
    fs::remove(dir.path() / "backups");
  }
}

TEST_F(WriteBackupTest, AFailedBackupAsksWhetherToWriteWithoutOne) {
  // Asked whatever the warnings switch says; the reason is the box's detail.
  app.WarningsEnabled = false;
  for (const WritingOperation& op : WritingOperations) {
    SCOPED_TRACE(op.name);
    ASSERT_TRUE(ConnectDevice(app).ok());
    fs::remove_all(dir.path() / "backups");
    dir.Write("backups", "a file where the folder should be");
    host.confirmations.clear();
    host.details.clear();
    logged.clear();
    host.defaultAnswer = true;

    EXPECT_TRUE(op.run(app, dir).ok());
    // Searched for by its text, since an operation may ask other questions too. The position found
    // also picks the detail, as both lists were cleared together.
    const auto asked = std::find_if(
        host.confirmations.begin(), host.confirmations.end(),
        [](const std::string& text) { return text.find("without a backup") != std::string::npos; });
    // Has to stop the test here: the end iterator would index past the details below.
    ASSERT_NE(asked, host.confirmations.end());
    EXPECT_THAT(host.details[static_cast<std::size_t>(asked - host.confirmations.begin())],
                HasSubstr("cannot create"));
    // Uses logged instead of the memo, because an operation may clear the log after this line.
    EXPECT_THAT(logged, Contains(AllOf(HasSubstr("NO backup of the settings (cannot create"),
                                       HasSubstr("writing without a backup"))));
    fs::remove(dir.path() / "backups");
  }
}

// A firmware whose read-out is broken but whose bootloader works: the backup's read-out
// fails, and only the user's Yes lets the update go on.
TEST_F(WriteBackupTest, ADeviceWithABrokenReadOutIsFlashedOnlyAfterAYes) {
  const std::string hex = dir.Write("TQ58.hex", DataRecord(0, {1, 2, 3}) + "\n" + EndRecord + "\n");
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "Yes" : "No");
    // Connected without a read-out, so the update has no cells to back up and must try to read
    // them itself.
    ASSERT_TRUE(ConnectDevice(app, {.readAll = false}).ok());
    Device().Faults().CorruptReadOuts(SimAlways);
    const std::size_t start = Device().Frames().size();
    host.answers = {yes};
    host.defaultAnswer = false;

    const Outcome outcome = UpdateFirmware(app, hex);
    EXPECT_EQ(outcome.ok(), yes);
    const auto& frames = Device().Frames().Entries();
    // The first frame since the connect that is no read-out, or the end if there is none.
    const auto firstOther =
        std::find_if(frames.begin() + static_cast<std::ptrdiff_t>(start), frames.end(),
                     [](const SimFrameRecord& f) { return f.bytes[0] != 0xDD; });
    // The read-outs of the backup came first; without the Yes nothing follows them.
    EXPECT_GT(firstOther - frames.begin(), static_cast<std::ptrdiff_t>(start));
    // After a No the search reaches the end; the check above still demands at least one attempted
    // read-out.
    EXPECT_EQ(firstOther == frames.end(), !yes);
    if (yes) {
      EXPECT_EQ(firstOther->bytes[0], 0x58);  // the update-mode switch
      // The file's record puts 1, 2, 3 at address 0, so image bytes 0 and 2 show that the
      // programming took place.
      EXPECT_EQ(Device().FirmwareImage()[0], 1);
      EXPECT_EQ(Device().FirmwareImage()[2], 3);
    }
    EXPECT_TRUE(Backups().empty());
    Device().Faults().CorruptReadOuts(0);
  }
}

TEST_F(WriteBackupTest, TheTransfersQuestionShowsWhatItChanges) {
  ASSERT_TRUE(ConnectDevice(app).ok());
  // With No as the answer neither click writes, so both differences are taken against the same
  // device cells.
  host.defaultAnswer = false;
  bbSendClick(app);
  app.form.udW1Max.setPosition(app.form.udW1Max.position() == 90 ? 91 : 90);
  const std::string w1Max = std::to_string(Device().Cell(4)) + "% -> " +
                            std::to_string(app.form.udW1Max.position()) + "%";
  // WTmin counts in steps of 5ms: a cell value of 3 would read "15ms -> 20ms".
  app.form.udWTmin.setPosition(Device().Cell(15) + 1);
  const std::string wtMin = std::to_string(5 * Device().Cell(15)) + "ms -> " +
                            std::to_string(5 * (Device().Cell(15) + 1)) + "ms";
  bbSendClick(app);
  EXPECT_THAT(host.details, ElementsAre("no change", "W1Max: " + w1Max + "\nWTmin: " + wtMin));
  // The question's own text stays the same; the changes appear in the details alone.
  EXPECT_EQ(host.confirmations[0], host.confirmations[1]);
}

// The difference of two setups, field by field in the fields' units, on a plain App: the
// texts as the program has them.
class SetupDifferenceTest : public ::testing::Test {
 protected:
  VirtualClock clock;
  SimBench bench{clock};
  ScriptedHost host;
  App app{bench, host, clock};
};

TEST_F(SetupDifferenceTest, OneLinePerChangedFieldInItsUnit) {
  // The cells not set below stay 0, which is why many of the expected lines start from 0.
  SetupCells base{};
  base[0] = 0x01;  // PNP, NO
  base[1] = 1;
  base[16] = 1;
  base[17] = 1;
  // A 16-bit field, high byte first: 0x01 in cell 19 and 0x90 in cell 20 give 256 + 144 = 400.
  base[19] = 0x01;  // RefStartMin 400
  base[20] = 0x90;
  base[24] = 0x00;  // DAC_Min 100
  base[25] = 100;
  struct Case {
    int cell;
    std::uint8_t value;
    std::string line;
  };
  // In cell 0 the low two bits hold the output type and bit 2 the contact: 0x05 keeps PNP and
  // turns NO into NC, while 0x09 sets bit 3 and falls back to the raw cell line. For two-byte
  // fields, changing the high byte moves the value by 256: cell 24 from 0 to 1 takes DAC_Min from
  // 100 to 356.
  const Case cases[] = {
      {0, 0x02, "OutTyp: PNP -> NPN"},
      {0, 0x05, "OutputNONC: Schließer NO -> Öffner NC"},
      {0, 0x09, "Zelle 0: 1 -> 9"},  // a bit no field shows
      {1, 0, "MinTime: 5ms -> Keine Mindestzeit"},
      {2, 10, "On: 4.6us -> 7.0us"},
      {4, 45, "W1Max: 0% -> 45%"},
      {10, 3, "W2Hyst: 0 -> 3"},
      {12, 7, "Zelle 12: 0 -> 7"},
      {15, 4, "WTmin: 0ms -> 20ms"},
      {16, 20, "RefTime: 0.05s -> 1.02s"},
      {17, 9, "RefKorrTime: 1s -> 9s"},
      {18, 2, "RefKorrWindow: 0 -> 2"},
      {20, 0x91, "RefStartMin: 400 -> 401"},
      {21, 3, "Zyklen: Direkt -> 128ms [8]"},
      {24, 0x01, "DAC_Min: 100 -> 356"},
      {27, 0x10, "DAC_Max: 0 -> 16"},
      {28, 0x02, "DACMinDiff: 0 -> 512"},
      {31, 0xFF, "Zelle 31: 0 -> 255"},
  };
  EXPECT_TRUE(SetupDifference(app, base, base).empty());
  for (const Case& c : cases) {
    // A fresh copy for each case, so exactly one cell differs and exactly one line may come out.
    SetupCells planned = base;
    planned[static_cast<std::size_t>(c.cell)] = c.value;
    EXPECT_THAT(SetupDifference(app, base, planned), ElementsAre(c.line)) << c.line;
  }
  // Several at once, in the order of the fields, the cells no field shows last.
  SetupCells planned = base;
  // Set from the highest cell down, so the expected order cannot come from the order of the
  // assignments.
  planned[30] = 1;
  planned[3] = 20;
  // 0x07 is type 3, Push-Pull, plus bit 2 for NC: one changed cell gives two lines.
  planned[0] = 0x07;
  EXPECT_THAT(SetupDifference(app, base, planned),
              ElementsAre("OutTyp: PNP -> Push-Pull", "OutputNONC: Schließer NO -> Öffner NC",
                          "W1Min: 0% -> 20%", "Zelle 30: 0 -> 1"));
  // In the window's language.
  app.catalogue.UseLanguage("en");
  // The field names stay as they are; the value texts and the word for a cell change with the
  // language.
  EXPECT_THAT(SetupDifference(app, base, planned),
              ElementsAre("OutTyp: PNP -> Push-Pull", "OutputNONC: NO (norm.open) -> NC (Opener)",
                          "W1Min: 0% -> 20%", "Cell 30: 0 -> 1"));
}

// This fixture never connects, so there are no device cells to compare with; the result is a
// sentence instead of an empty difference, which would read as no change.
TEST_F(SetupDifferenceTest, WithoutAReadOutOfTheDeviceTheDifferenceIsUnknown) {
  EXPECT_EQ(TransferDifference(app),
            "Das Gerät wurde noch nicht ausgelesen: die Änderungen sind unbekannt.");
}

}  // namespace
}  // namespace tq58::test
