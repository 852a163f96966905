// The backups tq58ctl keeps before a write, lists and sends back, and the difference it shows
// before a transfer (send --dry-run, diff).

#include <cjson/cJSON.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <sstream>

#include "../support/HexFiles.h"
#include "CtlRun.h"
#include "tq58ctl/Console.h"
#include "storage/Backups.h"
#include "storage/SettingsFile.h"

namespace tq58 {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

class BackupCommandsTest : public ::testing::Test {
 protected:
  // The simulated devices' backups, in the state folder of this test program's own.
  BackupCommandsTest() { fs::remove_all(Folder()); }
  ~BackupCommandsTest() override { fs::remove_all(Folder()); }
  static fs::path Folder() { return DefaultBackupDirectory(true); }
  static std::vector<BackupEntry> Backups() { return BackupStore(Folder()).List(); }

  // A settings file as the device holds it, with one cell changed.
  std::string DeviceSetupWith(int cell, std::uint8_t value) {
    const std::string file = dir.Write("changed.ini", "");
    EXPECT_EQ(Ctl(Simulated({"save", file})).status, ExitOk);
    SettingsFile settings = ReadSettingsFile(file).value();
    settings.cells[static_cast<std::size_t>(cell)] = value;
    return dir.Write("changed.ini", SettingsFileBytes({}, settings));
  }

  test::TempDir dir;
};

TEST_F(BackupCommandsTest, SendKeepsTheSetupItReplacesAndSendsABackupBack) {
  const std::string file = DeviceSetupWith(4, 90);
  const CtlRun sent = Ctl(InGerman(Simulated({"--yes", "send", file})));
  ASSERT_EQ(sent.status, ExitOk) << sent.out << sent.err;
  std::vector<BackupEntry> backups = Backups();
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(backups[0].deviceId, 4660);
  EXPECT_THAT(sent.OutLines(),
              Contains("Einstellungen des Geräts gesichert: " + backups[0].file.string()));
  // The one line of the transfer's question detail, before it is answered.
  EXPECT_THAT(sent.err, HasSubstr("W1Max: "));

  const CtlRun listed = Ctl(Simulated({"backups"}));
  EXPECT_EQ(listed.status, ExitOk);
  EXPECT_EQ(listed.out,
            "4660  " + BackupTimeText(backups[0].stamp) + "  " + backups[0].file.string() + "\n");

  // Each run starts from the simulated device's own setup, which is what was kept.
  const CtlRun compared = Ctl(Simulated({"diff", backups[0].file.string()}));
  EXPECT_EQ(compared.status, ExitOk);
  EXPECT_EQ(compared.OutLines().back(), "no change");
  const CtlRun restored = Ctl(Simulated({"--yes", "send", backups[0].file.string()}));
  EXPECT_EQ(restored.status, ExitOk) << restored.out << restored.err;
  EXPECT_THAT(restored.OutLines(), Contains("The settings were transferred!"));
  EXPECT_EQ(Backups().size(), 2u);
}

// A time in JSON has one form, that of the station's report: ISO 8601 in UTC to the
// millisecond; the backup's is the time its file is named after.
TEST_F(BackupCommandsTest, JsonGivesTheTimeInTheOneFormOfJson) {
  const std::string file = DeviceSetupWith(4, 90);
  ASSERT_EQ(Ctl(Simulated({"--yes", "send", file})).status, ExitOk);
  const CtlRun listed = Ctl(Simulated({"backups", "--json"}));
  ASSERT_EQ(listed.status, ExitOk) << listed.err;
  const std::unique_ptr<cJSON, decltype(&cJSON_Delete)> json(cJSON_Parse(listed.out.c_str()),
                                                             cJSON_Delete);
  ASSERT_TRUE(json) << listed.out;
  const cJSON* backup = cJSON_GetArrayItem(cJSON_GetObjectItemCaseSensitive(json.get(), "backups"), 0);
  ASSERT_TRUE(backup) << listed.out;
  const std::string time = cJSON_GetStringValue(cJSON_GetObjectItemCaseSensitive(backup, "time"));
  const std::string name =
      fs::path(cJSON_GetStringValue(cJSON_GetObjectItemCaseSensitive(backup, "file"))).filename().string();
  EXPECT_TRUE(std::regex_match(
      time, std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}Z")))
      << time;
  // "4660-20270101T145452.388Z.ini" for "2027-01-01T14:54:52.388Z".
  std::string basic = time;
  std::erase(basic, '-');
  std::erase(basic, ':');
  EXPECT_EQ(name, "4660-" + basic + ".ini");
}

TEST_F(BackupCommandsTest, DryRunAndDiffShowTheDifferenceAndWriteNothing) {
  const std::string file = DeviceSetupWith(15, 7);  // WTmin 35ms
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"send", file, "--dry-run"}, {"diff", file}}) {
    SCOPED_TRACE(args[0]);
    std::istringstream in;
    std::ostringstream out, err;
    CtlEnvironment env{in, out, err, false, SessionOptions::Preferences::Memory};
    std::vector<SimFrameRecord> frames;
    env.inspect = [&frames](Session& s) { frames = s.bench()->FindDevice(1)->Frames().Entries(); };
    ASSERT_EQ(RunCtl(Simulated(args), env), ExitOk) << out.str() << err.str();
    // Only the connect, the version query and read-outs reached the device.
    ASSERT_FALSE(frames.empty());
    for (const SimFrameRecord& f : frames)
      EXPECT_TRUE(f.bytes[1] == 0xFF &&
                  (f.bytes[0] == 0xF0 || f.bytes[0] == 0x02 || f.bytes[0] == 0xDD))
          << int{f.bytes[0]} << " " << int{f.bytes[1]};
    EXPECT_THAT(out.str(), HasSubstr("\nWTmin: "));
    EXPECT_THAT(out.str(), HasSubstr(" -> 35ms\n"));
    EXPECT_THAT(out.str(), Not(HasSubstr("Transferring")));
    EXPECT_THAT(err.str(), Not(HasSubstr("refused")));  // nothing was asked
    EXPECT_TRUE(Backups().empty());
  }
}

TEST_F(BackupCommandsTest, BackupsSaysWhenThereAreNone) {
  const CtlRun listed = Ctl(Simulated({"backups"}));
  EXPECT_EQ(listed.status, ExitOk);
  EXPECT_EQ(listed.out, "");
  EXPECT_THAT(listed.err, HasSubstr("no backups in " + Folder().string()));
}

TEST(ConsoleDetailTest, TheDetailComesBeforeTheQuestion) {
  struct Case {
    bool yes, interactive;
    std::string err;
  };
  const Case cases[] = {
      {false, true, "W1Max: 80% -> 90%\nZelle 12: 0 -> 1\nACHTUNG: Sollen? [j/N] "},
      {true, false, "W1Max: 80% -> 90%\nZelle 12: 0 -> 1\n"},
  };
  for (const Case& c : cases) {
    std::istringstream in("y\n");
    std::ostringstream err;
    Console host(in, err, c.interactive, c.yes);
    EXPECT_TRUE(host.Confirm("ACHTUNG:\nSollen?\n", "W1Max: 80% -> 90%\nZelle 12: 0 -> 1"));
    EXPECT_EQ(err.str(), c.err);
  }
}

}  // namespace
}  // namespace tq58
