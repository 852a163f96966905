// The backups before a write on disk: their folder, their names, what they hold and how many
// of a device are kept.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#include "storage/AtomicFile.h"
#include "storage/Backups.h"
#include "storage/Files.h"
#include "support/HexFiles.h"

namespace tq58::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// Checks how a device's settings are kept on disk before they are overwritten: which folder is
// chosen, how a name is built from device id, time stamp and serial and read back, and how old
// backups are dropped. The store tests share a fixture that gives each test its own temporary
// folder and a clock the test controls, so exact file names can be expected. One test leaves the
// fixture's clock aside and lets several threads save into one folder at once. The remaining tests
// cover the plain file writing: what it answers when a name is in use or a folder is absent, and
// how a failure is worded.
TEST(BackupDirectoryTest, StateHomeWhenAbsoluteElseTheHomesLocalState) {
#ifdef _WIN32
  // GTEST_SKIP returns from the test body, so on Windows the table below is compiled but never
  // run.
  GTEST_SKIP() << "the XDG folders are Linux's; Windows's are tested in tests/windows";
#endif
  struct Case {
    // Null stands for a variable that is not set, which must give the same result as an empty one.
    const char* stateHome;
    const char* home;
    bool simulated;
    fs::path expected;
  };
  // Only an absolute state home is used. Null, empty and relative values such as "state" or "../x"
  // all fall back to .local/state under the home. Simulated runs get a subfolder of their own in
  // either case, so their backups never mix with those of real devices.
  const Case cases[] = {
      {"/var/state", "/home/tech", false, "/var/state/tq58/backups"},
      {"/var/state", "/home/tech", true, "/var/state/tq58/backups/simulated"},
      {nullptr, "/home/tech", false, "/home/tech/.local/state/tq58/backups"},
      {"", "/home/tech", false, "/home/tech/.local/state/tq58/backups"},
      {"state", "/home/tech", false, "/home/tech/.local/state/tq58/backups"},
      {"../x", "/home/tech", true, "/home/tech/.local/state/tq58/backups/simulated"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BackupDirectory(c.stateHome, c.home, c.simulated), c.expected)
        << (c.stateHome ? c.stateHome : "(unset)");
}

// A backup's stamp gives back the wall time it was made at, to the millisecond.
TEST(BackupFileNameTest, TheStampGivesBackItsTime) {
  using namespace std::chrono;
  // The third time ends in 999 ms and 999 µs on a leap day: rounding to the nearest millisecond
  // would carry it into 1 March, while cutting off keeps it at 23:59:59.999.
  const system_clock::time_point times[] = {
      system_clock::time_point{},
      sys_days{year{2026} / December / 15} + hours{11} + minutes{37} + seconds{49} + milliseconds{123},
      sys_days{year{2028} / February / 29} + hours{23} + minutes{59} + seconds{59} + milliseconds{999} +
          microseconds{999},
      sys_days{year{2099} / January / 1},
  };
  for (const system_clock::time_point time : times) {
    const std::int64_t stamp = BackupStamp(time);
    EXPECT_EQ(BackupTime(stamp), floor<milliseconds>(time)) << stamp;
    // Going round a second time must change nothing, since the time read from a stamp is already
    // cut to the millisecond.
    EXPECT_EQ(BackupStamp(BackupTime(stamp)), stamp);
  }
}

TEST(BackupFileNameTest, NamesCarryTheIdAndTheUtcTimeAndReadBack) {
  // 2026-12-15 11:37:49.123 UTC.
  const auto time = std::chrono::system_clock::time_point(std::chrono::milliseconds(1797334669123));
  // The stamp is the UTC date and time written as one decimal number, from the year down to the
  // milliseconds: 2026 12 15 11 37 49 123. Larger stamps are therefore later, and the 17 digits
  // need a 64-bit integer.
  const std::int64_t stamp = BackupStamp(time);
  EXPECT_EQ(stamp, 20261215113749123);
  EXPECT_EQ(BackupTimeText(stamp), "2026-12-15 11:37:49 UTC");
  // Serial 1 is left out of the name; from 2 on it follows the Z as a suffix, as -12 does below.
  // The id is written without padding, so 0 is a single digit.
  EXPECT_EQ(BackupFileName(4660, stamp, 1), "4660-20261215T113749.123Z.ini");
  EXPECT_EQ(BackupFileName(0, stamp, 12), "0-20261215T113749.123Z-12.ini");

  // Covers a name without a suffix, which must read back as serial 1, the lowest serial that has
  // one, and the largest 16-bit id.
  const std::pair<int, int> named[] = {{4660, 1}, {0, 2}, {65535, 37}};
  for (const auto& [id, serial] : named) {
    const auto id16 = static_cast<std::uint16_t>(id);
    const std::optional<BackupEntry> entry =
        ParseBackupFileName(BackupFileName(id16, stamp, serial));
    ASSERT_TRUE(entry) << id;
    EXPECT_EQ(entry->deviceId, id16);
    EXPECT_EQ(entry->stamp, stamp);
    EXPECT_EQ(entry->serial, serial);
  }
  // A name must match in full. Besides a wrong extension, an id past 65535 or trailing text, the
  // suffixes -1 and -02 are refused, because the store never writes them: each backup has exactly
  // one spelling.
  for (const char* other : {"4660-20261215T113749.123Z.txt", "65536-20261215T113749.123Z.ini",
                            "x-20261215T113749.123Z.ini", "4660-20261215T113749.123.ini",
                            "4660-20261215-113749.123Z.ini", "4660-20261215T113749.123Z-1.ini",
                            "4660-20261215T113749.123Z-02.ini", "4660-20261215T113749.123Zjunk.ini",
                            "-20261215T113749.123Z.ini", ".ini", "tq58-manager.log"})
    EXPECT_FALSE(ParseBackupFileName(other)) << other;
}

// GoogleTest builds a new fixture for each test, so the folder starts out fresh and the clock at
// its first tick.
class BackupStoreTest : public ::testing::Test {
 protected:
  // A clock that moves on by a second at every backup, from a fixed day.
  BackupStore Store(std::size_t keep = BackupsKept, int step = 1000) {
    // The clock captures the fixture, not a copy of the counter, so stores made in one test share
    // its ticks. The fixture has to outlive the store, which holds as the stores are locals of the
    // test bodies.
    return BackupStore(
        dir.path() / "backups",
        [this, step] {
          // The base is 11:37:49.000 UTC on 2026-12-15. With the default step the third reading
          // gives 1797334671000, that is 11:37:51.000; a step of 0 stops the clock at the base.
          const auto at = std::chrono::system_clock::time_point(
              std::chrono::milliseconds(1797334669000 + ticks * step));
          ++ticks;
          return at;
        },
        keep);
  }
  // The cells count up from first and wrap at 256, so setups with different first values differ in
  // their cells and a mixed-up file shows. The hwid stays "4660" whatever id a test saves under.
  static SettingsFile Setup(std::uint8_t first) {
    SettingsFile file;
    file.hwid = "4660";
    file.version = 132;
    for (std::size_t n = 0; n < file.cells.size(); ++n)
      file.cells[n] = static_cast<std::uint8_t>(first + n);
    file.legend = "Sicherung";
    return file;
  }

  TempDir dir;
  long long ticks = 0;
};

TEST_F(BackupStoreTest, ABackupIsASettingsFileThatLoadsBack) {
  const BackupStore store = Store();
  std::string error;
  // The test does not create the backups folder; Save has to do that itself.
  const std::optional<fs::path> saved = store.Save(4660, Setup(7), error);
  ASSERT_TRUE(saved) << error;
  EXPECT_EQ(saved->parent_path(), dir.path() / "backups");
  // The clock's first reading is the base itself, and the first backup of that millisecond has no
  // suffix.
  EXPECT_EQ(saved->filename().string(), "4660-20261215T113749.000Z.ini");
  const std::optional<SettingsFile> read = ReadSettingsFile(saved->string());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->hwid, "4660");
  EXPECT_EQ(read->version, 132);
  EXPECT_EQ(read->cells, Setup(7).cells);
  EXPECT_EQ(read->legend, "Sicherung");
}

TEST_F(BackupStoreTest, TheNewestHundredOfEachDeviceAreKept) {
  const BackupStore store = Store();
  std::string error;
  std::vector<fs::path> saved;
  for (int n = 0; n < 101; ++n) {
    // value() throws when Save gave no path, which ends the test here instead of leaving a gap
    // that would shift the indexes used below.
    saved.push_back(store.Save(4660, Setup(static_cast<std::uint8_t>(n)), error).value());
    if (n == 50) {
      ASSERT_TRUE(store.Save(4661, Setup(0), error));  // another device, in between
    }
  }
  const std::vector<BackupEntry> entries = store.List();
  // 102 backups were written: 101 of device 4660, of which 100 stay, and one of device 4661, which
  // does not count towards the other's limit.
  ASSERT_EQ(entries.size(), 101u);
  // Oldest first; the first backup of 4660 is the one gone.
  EXPECT_EQ(entries.front().file, saved[1]);
  EXPECT_EQ(entries.back().file, saved[100]);
  EXPECT_FALSE(fs::exists(saved[0]));
  EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                          [](const BackupEntry& e) { return e.deviceId == 4661; }),
            1);
  // Strictly rising stamps show that the list is ordered by time across devices, with 4661's
  // backup in the middle rather than in a group of its own.
  for (std::size_t n = 1; n < entries.size(); ++n)
    EXPECT_LT(entries[n - 1].stamp, entries[n].stamp) << n;
}

// Five saves in one millisecond take the serials 1 to 5, and a limit of 3 leaves 3, 4 and 5. Once
// serial 1 is pruned its name is free again; a store that took the first free name would reuse it,
// and the newest backup would then sort as the oldest.
TEST_F(BackupStoreTest, BackupsInTheSameMillisecondAreNumberedAndPrunedInOrder) {
  const BackupStore store = Store(3, 0);  // the clock stands still
  std::string error;
  std::vector<fs::path> saved;
  // The id in the name is the one passed to Save, 12, not the hwid inside the file.
  for (std::uint8_t n = 0; n < 5; ++n) saved.push_back(store.Save(12, Setup(n), error).value());
  std::vector<std::string> names;
  for (const BackupEntry& e : store.List()) names.push_back(e.file.filename().string());
  EXPECT_THAT(names, ElementsAre("12-20261215T113749.000Z-3.ini", "12-20261215T113749.000Z-4.ini",
                                 "12-20261215T113749.000Z-5.ini"));
  EXPECT_EQ(ReadSettingsFile(saved[4].string())->cells, Setup(4).cells);
}

TEST_F(BackupStoreTest, DevicesOfOneIdOnSeveralThreadsNeverTakeTheSameName) {
  // Each device has a store of its own over the same folder, as the session gives it; their
  // clocks stand still and let all of them go on together, so that they look at the folder at
  // the same moment.
  constexpr std::size_t Threads = 8, Rounds = 4;
  // The barrier opens only when all eight threads have arrived, then closes again for the next
  // round. Each thread must therefore read the clock equally often, or the others wait forever.
  std::barrier together(static_cast<std::ptrdiff_t>(Threads));
  const auto wall = [&together] {
    together.arrive_and_wait();
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(1797334669000));
  };
  // Both vectors get their full size before the threads start, and each thread touches only its
  // own element, so no lock is needed.
  std::vector<std::vector<fs::path>> saved(Threads);
  std::vector<std::string> errors(Threads);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < Threads; ++t) {
    // t is captured by value, since the loop changes it while the threads run.
    threads.emplace_back([&, t] {
      // A limit of 1000 is far above the 32 files written, so pruning cannot hide a name that was
      // given twice.
      const BackupStore store(dir.path() / "backups", wall, 1000);
      for (std::size_t r = 0; r < Rounds; ++r) {
        // Each save has content of its own: thread 3 in round 2 writes Setup(14), and the values
        // run from 0 to 31.
        const std::optional<fs::path> path =
            store.Save(4660, Setup(static_cast<std::uint8_t>(t * Rounds + r)), errors[t]);
        // A failed save is only left out here. Leaving the loop early would strand the other
        // threads at the barrier; the size check after the join reports it instead.
        if (path) saved[t].push_back(*path);
      }
    });
  }
  for (std::thread& t : threads) t.join();

  std::set<fs::path> names;
  for (std::size_t t = 0; t < Threads; ++t) {
    SCOPED_TRACE("thread " + std::to_string(t));
    ASSERT_EQ(saved[t].size(), Rounds) << errors[t];
    for (std::size_t r = 0; r < Rounds; ++r) {
      names.insert(saved[t][r]);
      const std::optional<SettingsFile> read = ReadSettingsFile(saved[t][r].string());
      ASSERT_TRUE(read);
      EXPECT_EQ(read->cells, Setup(static_cast<std::uint8_t>(t * Rounds + r)).cells)
          << "each file holds what its own thread saved";
    }
  }
  EXPECT_EQ(names.size(), Threads * Rounds) << "no name given twice";
  const std::vector<BackupEntry> entries = BackupStore(dir.path() / "backups").List();
  ASSERT_EQ(entries.size(), Threads * Rounds);
  // Id and stamp are the same throughout, so the list is ordered by serial: entry 0 has serial 1,
  // entry 31 has serial 32.
  for (std::size_t n = 0; n < entries.size(); ++n)
    EXPECT_EQ(entries[n].serial, static_cast<int>(n) + 1) << "the serials run without a gap";
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"backups"});
  for (const auto& entry : fs::directory_iterator(dir.path() / "backups"))
    EXPECT_TRUE(ParseBackupFileName(entry.path().filename().string()))
        << "no temporary file left: " << entry.path();
}

TEST(CreateNewFileTest, ANameInUseIsNeverReplaced) {
  TempDir dir;
  const std::string file = dir.Write("taken.ini", "first");
  fs::create_directories(dir.path() / "folder.ini");
  struct Case {
    std::string path;
    NewFile result;
  };
  // Taken and Failed are kept apart: a name in use, by a file or by a folder, is an answer the
  // caller can act on by trying another, and it leaves the error text empty. Only a real failure
  // fills it.
  std::vector<Case> cases = {
      {file, NewFile::Taken},
      {(dir.path() / "folder.ini").string(), NewFile::Taken},
      {(dir.path() / "new.ini").string(), NewFile::Written},
      {(dir.path() / "missing" / "new.ini").string(), NewFile::Failed},
  };
#ifndef _WIN32
  // A dangling link holds its name too (Windows under wine makes no links).
  fs::create_symlink(dir.path() / "nowhere", dir.path() / "dangling.ini");
  // A check that follows links would find nothing behind this name and call it free, so the name
  // itself has to be tested.
  cases.push_back({(dir.path() / "dangling.ini").string(), NewFile::Taken});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string error;
    EXPECT_EQ(CreateNewFile(c.path, "second", error), c.result);
    EXPECT_EQ(error.empty(), c.result != NewFile::Failed) << error;
  }
  EXPECT_EQ(ReadWholeFile(dir.File("taken.ini")), "first");
  EXPECT_EQ(ReadWholeFile(dir.File("new.ini")), "second");
  EXPECT_FALSE(fs::exists(dir.path() / "nowhere")) << "a link is not followed";
  std::vector<std::string> names = dir.Names();
  // Folder entries come in no fixed order, so both lists are compared sorted; "dangling.ini" goes
  // in at the front below for the same reason.
  std::sort(names.begin(), names.end());
  std::vector<std::string> expected{"folder.ini", "new.ini", "taken.ini"};
#ifndef _WIN32
  expected.insert(expected.begin(), "dangling.ini");
#endif
  EXPECT_EQ(names, expected) << "no temporary file left";
}

TEST_F(BackupStoreTest, OtherFilesInTheFolderAreNeitherListedNorRemoved) {
  const BackupStore store = Store(1);
  dir.Write("backups/notes.ini", "[settings]\n");
  dir.Write("backups/4660-20200101T000000.000Z.txt", "");
  // This folder bears a valid backup name with a date older than both saves. Going by names alone,
  // the store would list it and choose it first for removal.
  fs::create_directories(dir.path() / "backups" / "4660-20200101T000000.000Z.ini");
  std::string error;
  ASSERT_TRUE(store.Save(4660, Setup(0), error)) << error;
  // The second save exceeds the limit of 1, so pruning really runs with the other entries present.
  ASSERT_TRUE(store.Save(4660, Setup(1), error)) << error;
  ASSERT_EQ(store.List().size(), 1u);
  EXPECT_TRUE(fs::exists(dir.path() / "backups" / "notes.ini"));
  EXPECT_TRUE(fs::exists(dir.path() / "backups" / "4660-20200101T000000.000Z.txt"));
  EXPECT_TRUE(fs::is_directory(dir.path() / "backups" / "4660-20200101T000000.000Z.ini"));
}

TEST_F(BackupStoreTest, AFolderThatCannotBeMadeIsAFailureWithItsReason) {
  dir.Write("backups", "a file where the folder should be");
  const BackupStore store = Store();
  std::string error;
  EXPECT_FALSE(store.Save(4660, Setup(0), error));
  EXPECT_THAT(error, ::testing::HasSubstr("cannot create"));
  // Listing a path that is not a folder gives an empty list, not an exception.
  EXPECT_TRUE(store.List().empty());
}

// A file or a backup that cannot be written says so in the catalogue's language, with the
// system's own words for the cause.
TEST_F(BackupStoreTest, WhatCannotBeWrittenIsSaidInTheCataloguesLanguage) {
  Catalogue german;
  german.UseLanguage("de");
  const std::string missing = (dir.path() / "no" / "such" / "folder").string();
  // The trailing slash leaves the path without a file name.
  const std::string folderName = dir.path().string() + "/";
  struct Case {
    std::function<bool(std::string&, const Catalogue&)> write;
    std::string german, english;  // the start of the reason
  };
  const Case cases[] = {
      {[&](std::string& e, const Catalogue& c) { return ReplaceFile(folderName, "x", e, c); },
       folderName + " lässt sich nicht schreiben: kein Dateiname",
       "cannot write " + folderName + ": not a file name"},
      {[&](std::string& e, const Catalogue& c) {
         return ReplaceFile(missing + "/x.ini", "x", e, c);
       },
       "in " + missing + " lässt sich keine Datei anlegen: ", "cannot create a file in " + missing + ": "},
      {[&](std::string& e, const Catalogue& c) {
         return CreateNewFile(missing + "/x.ini", "x", e, c) == NewFile::Written;
       },
       "in " + missing + " lässt sich keine Datei anlegen: ", "cannot create a file in " + missing + ": "},
      {[&](std::string& e, const Catalogue& c) {
         // Each case runs once per language, so this file is written twice. It has to be there
         // before Save, whose folder it blocks.
         dir.Write("backups", "a file where the folder should be");
         return Store().Save(4660, Setup(0), e, c).has_value();
       },
       (dir.path() / "backups").string() + " lässt sich nicht anlegen: ",
       "cannot create " + (dir.path() / "backups").string() + ": "},
  };
  for (const Case& c : cases) {
    for (const bool inGerman : {true, false}) {
      std::string error;
      EXPECT_FALSE(c.write(error, inGerman ? german : BuiltInEnglish()));
      // rfind with position 0 matches only at the start of the text. The system's words that
      // follow differ between platforms and are not compared.
      EXPECT_EQ(error.rfind(inGerman ? c.german : c.english, 0), 0u) << error;
    }
  }
}

}  // namespace
}  // namespace tq58::test
