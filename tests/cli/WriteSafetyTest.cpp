// A script writes the device only when it said --yes or a person answered, and only with a
// backup unless it said --no-backup: whatever the window's stored switches are.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QSettings>
#include <sstream>

#include "../support/HexFiles.h"
#include "../support/TempDir.h"
#include "CtlRun.h"
#include "session/Session.h"
#include "storage/Backups.h"

namespace tq58 {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

struct Recorded {
  CtlRun run;
  std::vector<SimFrameRecord> frames;  // what the device behind port ID 1 was sent
};

Recorded RunRecorded(const std::vector<std::string>& args, SessionOptions::Preferences preferences,
                     const std::string& input = "", bool interactive = false) {
  std::istringstream in(input);
  std::ostringstream out, err;
  CtlEnvironment env{in, out, err, interactive, preferences};
  Recorded r;
  env.inspect = [&r](Session& s) { r.frames = s.bench()->FindDevice(1)->Frames().Entries(); };
  r.run.status = RunCtl(args, env);
  r.run.out = out.str();
  r.run.err = err.str();
  return r;
}

bool Writes(const SimFrameRecord& f) {
  return f.bytes[1] < 0xFE || (f.bytes[1] == 0xFF && f.bytes[0] != 0xF0 && f.bytes[0] != 0x02 &&
                               f.bytes[0] != 0xDD);
}

std::string Firmware(const test::TempDir& dir) {
  return dir.Write("fw_TQ58.hex", test::DataRecord(0, {1, 2, 3}) + "\n" + test::EndRecord + "\n");
}

TEST(WriteSafetyTest, TheWindowsWarningsSwitchDoesNotSilenceTheQuestions) {
  // The service console turned the window's warnings off on this machine.
  const test::TempDir folder;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                     QString::fromStdString(folder.path().string()));
  fs::create_directories(folder.File("Varnelo"));
  folder.Write("Varnelo/TQ58-Simulated.conf", "[General]\nWarning=0\n");
  const std::string settings = folder.Write("band.ini", "[settings]\r\n4=90\r\n");
  const std::string firmware = Firmware(folder);

  const std::vector<std::string> commands[] = {
      {"send", settings}, {"calibrate", "W1"}, {"flash", firmware}};
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command[0]);
    // Nobody to ask: refused, nothing written.
    const Recorded refused = RunRecorded(Simulated(command), SessionOptions::Preferences::Platform);
    EXPECT_EQ(refused.run.status, ExitFailed) << refused.run.out << refused.run.err;
    EXPECT_THAT(refused.run.err, HasSubstr("refused"));
    EXPECT_EQ(std::count_if(refused.frames.begin(), refused.frames.end(), Writes), 0);

    // A person at the terminal answers no.
    const Recorded no =
        RunRecorded(Simulated(command), SessionOptions::Preferences::Platform, "n\n", true);
    EXPECT_EQ(no.run.status, ExitFailed);
    EXPECT_EQ(std::count_if(no.frames.begin(), no.frames.end(), Writes), 0);
  }
  // The switch stays the window's own: tq58ctl leaves it as it was.
  QSettings stored(QStringLiteral("Varnelo"), QStringLiteral("TQ58-Simulated"));
  EXPECT_EQ(stored.value(QStringLiteral("Warning")).toInt(), 0);
}

TEST(WriteSafetyTest, IdWriteAsksBeforeItConnects) {
  const test::TempDir dir;
  const std::string ids =
      dir.Write("ids.json", R"({"DATE": "2024", "IDS": [{"ID": 4711, "TYP": "TQ58"}]})");
  const Recorded no = RunRecorded(Simulated({"id", ids, "4711", "--write"}),
                                  SessionOptions::Preferences::Memory, "n\n", true);
  EXPECT_EQ(no.run.status, ExitFailed);
  EXPECT_TRUE(no.frames.empty());  // not even restarted and connected

  const Recorded yes = RunRecorded(Simulated({"id", ids, "4711", "--write"}),
                                   SessionOptions::Preferences::Memory, "y\n", true);
  EXPECT_EQ(yes.run.status, ExitOk) << yes.run.out << yes.run.err;
  EXPECT_THAT(yes.run.OutLines(), Contains("The ID was transferred correctly."));
}

TEST(WriteSafetyTest, WithoutABackupOnlyNoBackupWrites) {
  // A firmware whose read-out is broken but whose bootloader works.
  const test::TempDir dir;
  const std::string firmware = Firmware(dir);
  const fs::path backups = DefaultBackupDirectory(true);
  fs::remove_all(backups);

  const Recorded refused = RunRecorded(
      Simulated({"--yes", "--fault", "bad-readout", "flash", firmware}),
      SessionOptions::Preferences::Memory);
  EXPECT_EQ(refused.run.status, ExitFailed);
  EXPECT_THAT(refused.run.OutLines(),
              Contains("NO backup of the settings (the device could not be read out), nothing is "
                       "written !!!"));
  EXPECT_EQ(std::count_if(refused.frames.begin(), refused.frames.end(), Writes), 0);

  const Recorded written = RunRecorded(
      Simulated({"--yes", "--no-backup", "--fault", "bad-readout", "flash", firmware}),
      SessionOptions::Preferences::Memory);
  EXPECT_EQ(written.run.status, ExitOk) << written.run.out << written.run.err;
  const std::vector<std::string> lines = written.run.OutLines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) {
                            return l.find("writing without a backup") != std::string::npos;
                          }),
            1);
  EXPECT_THAT(lines, Contains("Programming successfully!"));
  EXPECT_FALSE(fs::exists(backups) && !fs::is_empty(backups));

  // With a backup to be had, --no-backup changes nothing: it is kept as always.
  const Recorded kept =
      RunRecorded(Simulated({"--yes", "--no-backup", "flash", firmware}),
                  SessionOptions::Preferences::Memory);
  EXPECT_EQ(kept.run.status, ExitOk);
  EXPECT_THAT(kept.run.out, Not(HasSubstr("without a backup")));
  EXPECT_EQ(BackupStore(backups).List().size(), 1u);
  fs::remove_all(backups);
}

}  // namespace
}  // namespace tq58
