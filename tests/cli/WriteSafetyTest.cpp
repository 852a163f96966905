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
#include "storage/Files.h"

namespace tq58 {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// RunRecorded fills this in two steps: the records from inside the run, while the session still
// exists, the status and the texts after RunCtl has returned.
struct Recorded {
  CtlRun run;
  std::vector<SimFrameRecord> frames;  // what the device behind port ID 1 was sent
  std::vector<SimModeChange> modes;    // its modes, from power-on
};

// Runs tq58ctl in this process with input as its standard input. A person at the terminal is
// played by interactive = true plus the typed answer, such as "n\n"; the defaults stand for a
// script with nobody to ask.
Recorded RunRecorded(const std::vector<std::string>& args, SessionOptions::Preferences preferences,
                     const std::string& input = "", bool interactive = false) {
  std::istringstream in(input);
  std::ostringstream out, err;
  CtlEnvironment env{in, out, err, interactive, preferences};
  Recorded r;
  // The bench is reached only through the session handed to this callback, so the entries are kept
  // in r, which outlives the call. The result of FindDevice(1) is used unchecked: the arguments
  // must give a bench with a device at port ID 1.
  env.inspect = [&r](Session& s) {
    r.frames = s.bench()->FindDevice(1)->Frames().Entries();
    r.modes = s.bench()->FindDevice(1)->ModeChanges().Entries();
  };
  r.run.status = RunCtl(args, env);
  r.run.out = out.str();
  r.run.err = err.str();
  return r;
}

// Tells writing frames from reading ones by the first two bytes. A second byte below 0xFE counts
// as a write and 0xFE does not; with 0xFF the first byte decides. So 04 10 and 05 FF count, while
// 05 FE and 02 FF do not.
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
  // Has to come before the run creates its QSettings, since existing objects keep their old path.
  // The setting is process-wide and stays in force after this test.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                     QString::fromStdString(folder.path().string()));
  fs::create_directories(folder.File("Varnelo"));
  // QSettings keeps keys without a group under [General], so this entry is read back below as
  // plain "Warning".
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
    // Counts writes, not frames: reading the device before the refusal is allowed here.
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

// A file that is no settings file, or cannot be saved into, is refused with its name and the
// reason before the device is touched: not restarted, not a frame.
TEST(WriteSafetyTest, AFileThatCannotBeUsedLeavesTheDeviceAlone) {
  const test::TempDir dir;
  std::string random;
  // A fixed seed gives the same 300 bytes on each run, and unsigned overflow wraps by definition.
  // Bits 16 to 23 of x become the byte: the first step makes x 3429651764, which yields 0x6C.
  for (std::uint32_t x = 7, n = 0; n < 300; ++n) {
    x = x * 1103515245u + 12345u;
    random += static_cast<char>(x >> 16);
  }
  const std::string json = dir.Write("band.json", R"({"settings": {"HWID": 4660, "4": 90}})");
  const std::string binary = dir.Write("band.bin", random);
  // Text with a key that would fit, but under another section's name. The umlaut must not make it
  // count as binary: the expected reason is the missing section.
  const std::string foreign = dir.Write("kunde.ini", "[Kunde]\r\nName=Müller\r\n4=90\r\n");
  // The bracket is never closed, so this does not count as a section.
  const std::string cut = dir.Write("cut.ini", "[sett");
  const std::string noSection = " is not a settings file: it holds no section [settings]";
  const std::string notText = " is not a settings file: it is not a text file";
  const std::string missing = dir.File("fehlt");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // The send cases carry --yes or --dry-run, so an unanswered question cannot be what stops them.
  // The save cases go through a missing folder, a file used as a folder, a folder as the target,
  // an empty file name and an existing file that is not text.
  const Case cases[] = {
      {{"--yes", "send", json}, json + noSection},
      {{"--yes", "send", binary}, binary + notText},
      {{"--yes", "send", cut}, cut + noSection},
      {{"send", "--dry-run", foreign}, foreign + noSection},
      {{"diff", binary}, binary + notText},
      {{"diff", json}, json + noSection},
      {{"save", missing + "/neu.ini"},
       missing + "/neu.ini cannot be saved: the folder " + missing + " does not exist"},
      {{"save", foreign + "/neu.ini"},
       foreign + "/neu.ini cannot be saved: " + foreign + " is not a folder"},
      {{"save", dir.path().string()}, dir.path().string() + " cannot be saved: it is a folder"},
      {{"save", missing + "/"}, missing + "/ cannot be saved: no file name"},
      {{"save", binary}, binary + " cannot be saved: it is not a text file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const Recorded r = RunRecorded(Simulated(c.args), SessionOptions::Preferences::Memory);
    EXPECT_EQ(r.run.status, ExitUsage) << r.run.out << r.run.err;
    EXPECT_THAT(r.run.err, HasSubstr("tq58ctl: " + c.err));
    EXPECT_TRUE(r.frames.empty());
    // The modes are recorded from power-on, so a restart would show here even if no frame was
    // sent.
    EXPECT_TRUE(std::all_of(r.modes.begin(), r.modes.end(), [](const SimModeChange& m) {
      return m.mode == SimMode::Operating;
    })) << "restarted";
  }
  EXPECT_FALSE(fs::exists(missing));
  // The refused save must leave the existing file byte for byte as it was.
  EXPECT_EQ(ReadWholeFile(binary), random);
}

TEST(WriteSafetyTest, IdWriteAsksBeforeItConnects) {
  const test::TempDir dir;
  const std::string ids =
      dir.Write("ids.json", R"({"DATE": "2024", "IDS": [{"ID": 4711, "TYP": "TQ58"}]})");
  const Recorded no = RunRecorded(Simulated({"id", ids, "4711", "--write"}),
                                  SessionOptions::Preferences::Memory, "n\n", true);
  EXPECT_EQ(no.run.status, ExitFailed);
  EXPECT_TRUE(no.frames.empty());  // not even restarted and connected

  // The same command with the other answer shows that it was the "n" that stopped the first run.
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
  // This folder lies outside dir and may hold backups of earlier runs, which would upset the
  // checks below. Removing a folder that does not exist is no error.
  fs::remove_all(backups);

  // With --yes given, the missing backup is the only thing left to stop the flash.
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
  // The warning has to appear exactly once, not merely be present.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) {
                            return l.find("writing without a backup") != std::string::npos;
                          }),
            1);
  EXPECT_THAT(lines, Contains("Programming successfully!"));
  // Holds if the folder was never created or is empty. The existence check comes first because
  // is_empty throws on a missing path.
  EXPECT_FALSE(fs::exists(backups) && !fs::is_empty(backups));

  // With a backup to be had, --no-backup changes nothing: it is kept as always.
  const Recorded kept =
      RunRecorded(Simulated({"--yes", "--no-backup", "flash", firmware}),
                  SessionOptions::Preferences::Memory);
  EXPECT_EQ(kept.run.status, ExitOk);
  EXPECT_THAT(kept.run.out, Not(HasSubstr("without a backup")));
  // The two runs before left no backup, so the single one found comes from this last run.
  EXPECT_EQ(BackupStore(backups).List().size(), 1u);
  fs::remove_all(backups);
}

}  // namespace
}  // namespace tq58
