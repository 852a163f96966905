// The platform's own ways on Windows, under wine: the atomic replace of a file (wide names),
// the calendar and the state folders under %LOCALAPPDATA%\tq58.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <windows.h>
// windows.h's ReplaceFile macro would rename ours.
#undef ReplaceFile

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "tq58/Calendar.h"
#include "session/Platform.h"
#include "storage/AtomicFile.h"
#include "storage/Backups.h"
#include "storage/LogFile.h"
#include "support/TempDir.h"

namespace tq58 {
namespace {

namespace fs = std::filesystem;

std::string Text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(WindowsAtomicFileTest, CreatesAndReplacesLeavingNoTemporaryFile) {
  const test::TempDir dir;
  const std::string file = dir.File("setup.ini");
  for (const std::string& bytes : {std::string("first\r\n"), std::string(70000, 'x'), std::string()}) {
    std::string error;
    ASSERT_TRUE(ReplaceFile(file, bytes, error)) << error;
    EXPECT_EQ(Text(file), bytes);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"setup.ini"});
  }
}

TEST(WindowsAtomicFileTest, AFolderThatIsNotThereFailsWithTheReasonAndChangesNothing) {
  const test::TempDir dir;
  std::string error;
  EXPECT_FALSE(ReplaceFile(dir.File("missing/setup.ini"), "x", error));
  EXPECT_NE(error.find("cannot create a file in"), std::string::npos) << error;
  EXPECT_TRUE(dir.Names().empty());
}

TEST(WindowsAtomicFileTest, AFileOpenWithoutSharingIsNotReplacedAndKeepsItsContents) {
  const test::TempDir dir;
  const std::string file = dir.Write("held.ini", "old");
  std::string error;
  const fs::path wide = fs::path(file);
  // A reader that shares nothing: the move cannot take the file's place.
  HANDLE held = CreateFileW(wide.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(ReplaceFile(file, "new", error));
  CloseHandle(held);
  EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
  EXPECT_EQ(Text(file), "old");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"held.ini"});
}

TEST(WindowsCalendarTest, UtcFieldsOfKnownTimes) {
  struct Case {
    std::time_t t;
    int year, month, day, hour, minute, second;
  };
  for (const Case& c : {Case{0, 1970, 1, 1, 0, 0, 0}, Case{951782400, 2000, 2, 29, 0, 0, 0},
                        Case{1797334669, 2026, 12, 15, 11, 37, 49}}) {
    const std::tm tm = UtcCalendar(c.t);
    EXPECT_EQ(tm.tm_year + 1900, c.year) << c.t;
    EXPECT_EQ(tm.tm_mon + 1, c.month) << c.t;
    EXPECT_EQ(tm.tm_mday, c.day) << c.t;
    EXPECT_EQ(tm.tm_hour, c.hour) << c.t;
    EXPECT_EQ(tm.tm_min, c.minute) << c.t;
    EXPECT_EQ(tm.tm_sec, c.second) << c.t;
  }
  EXPECT_EQ(BackupStamp(std::chrono::system_clock::from_time_t(1797334669) +
                        std::chrono::milliseconds(123)),
            20261215113749123);
}

TEST(WindowsCalendarTest, LocalTimeDiffersFromUtcByWholeQuarterHours) {
  const std::time_t t = 1797334669;
  const std::tm local = LocalCalendar(t), utc = UtcCalendar(t);
  const int minutes = (local.tm_mday - utc.tm_mday) * 24 * 60 +
                      (local.tm_hour - utc.tm_hour) * 60 + (local.tm_min - utc.tm_min);
  EXPECT_EQ(local.tm_sec, utc.tm_sec);
  EXPECT_EQ(minutes % 15, 0);
}

// %LOCALAPPDATA% for the test's length, then as it was.
class LocalAppData {
 public:
  explicit LocalAppData(const fs::path& folder) {
    if (const wchar_t* old = _wgetenv(L"LOCALAPPDATA")) previous_ = old;
    _wputenv_s(L"LOCALAPPDATA", folder.c_str());
  }
  ~LocalAppData() { _wputenv_s(L"LOCALAPPDATA", previous_ ? previous_->c_str() : L""); }

 private:
  std::optional<std::wstring> previous_;
};

TEST(WindowsStateFolderTest, LogAndBackupsAreUnderLocalAppData) {
  const fs::path base = fs::path(L"C:\\Users\\J\u00fcrgen\\AppData\\Local");
  const LocalAppData local(base);
  EXPECT_EQ(LogFile::DefaultPath(), base / "tq58" / "tq58-manager.log");
  EXPECT_EQ(DefaultBackupDirectory(false), base / "tq58" / "backups");
  EXPECT_EQ(DefaultBackupDirectory(true), base / "tq58" / "backups" / "simulated");
}

}  // namespace
}  // namespace tq58
