// tq58ctl flash and hex-check, in-process: files in a temporary folder, the simulated bench
// for flash.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "../support/HexFiles.h"
#include "../support/TempDir.h"
#include "CtlRun.h"
#include "tq58ctl/Ctl.h"
#include "tq58ctl/FlashProgress.h"
#include "tq58/Firmware.h"
#include "session/Session.h"
#include "adapters/sim/SimBench.h"

namespace tq58 {
namespace {

using test::DataRecord;
using test::EndRecord;
using test::HexRecord;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// The buffer fits the text exactly: two characters for 0x, eight digits and the closing zero make
// 11. The padding to eight digits is needed because the results are compared as whole lines, so
// 0x41 must come out as 0x00000041.
std::string Hex32(std::uint32_t v) {
  char text[11];
  std::snprintf(text, sizeof text, "0x%08X", v);
  return text;
}

// The application area as the update would fill it: 0xFF, then the given bytes.
std::string AreaCrc(const std::vector<std::pair<std::uint32_t, std::uint8_t>>& bytes) {
  // The area runs from address 0 to 0x39FF, which is 14848 bytes. The addresses handed in index it
  // without a check, so they must stay below that.
  std::vector<std::uint8_t> area(14848, 0xFF);
  for (const auto& [address, value] : bytes) area[address] = value;
  return Hex32(static_cast<std::uint32_t>(crc32(0, area.data(), static_cast<uInt>(area.size()))));
}

// A whole application area, 16 bytes a record.
std::string Firmware() {
  std::string text;
  // 14848 bytes at 16 a record give 928 records. The start value a / 16 is cut to one byte, so it
  // runs from 0 to 255 and begins again at record 256.
  for (int a = 0; a < 14848; a += 16)
    text += DataRecord(static_cast<std::uint16_t>(a),
                       test::Counting(16, static_cast<std::uint8_t>(a / 16))) +
            "\n";
  return text + EndRecord + "\n";
}

TEST(HexCheckTest, PrintsWhatTheUpdateWouldRead) {
  struct Case {
    const char* name;
    std::string text;
    // The complete output in order. The block count goes from address 0 up to the block of 64
    // bytes that holds the highest address, gaps included: 0x41 is 65, so 65 / 64 + 1 = 2, and a
    // single byte at 0x100 still makes 5. When no byte falls inside the area, lowest stays at the
    // area's last address and highest at 0, and the count is 0. Bytes read before a fault still
    // enter the range and the checksum.
    std::vector<std::string> lines;
    int status;
  } const cases[] = {
      {"two records",
       DataRecord(0x0000, {1, 2}) + "\n" + DataRecord(0x0041, {3}) + "\n" + EndRecord + "\n",
       {"result: 0", "lowest: 0x00000000", "highest: 0x00000041", "blocks: 2",
        "crc32: " + AreaCrc({{0, 1}, {1, 2}, {0x41, 3}})},
       ExitOk},
      {"empty",
       "",
       {"result: -1", "error: hex2bin error: bad record format", "line: 1", "lowest: 0x000039FF",
        "highest: 0x00000000", "blocks: 0", "crc32: " + AreaCrc({})},
       ExitUsage},
      {"checksum fault after data",
       DataRecord(0x0100, {7}) + "\n:0100000001FF\n" + EndRecord + "\n",
       {"result: -1", "error: hex2bin error: crc checksum error", "line: 2", "lowest: 0x00000100",
        "highest: 0x00000100", "blocks: 5", "crc32: " + AreaCrc({{0x100, 7}})},
       ExitUsage},
      {"beyond the area only",
       DataRecord(0x3A00, {7}) + "\n" + EndRecord,
       {"result: 0", "lowest: 0x000039FF", "highest: 0x00000000", "blocks: 0",
        "crc32: " + AreaCrc({})},
       ExitOk},
      {"unknown type",
       HexRecord(0x06, 0, {}) + "\n",
       {"result: -1", "error: hex2bin error: unknown record type 6", "line: 1", "lowest: 0x000039FF",
        "highest: 0x00000000", "blocks: 0", "crc32: " + AreaCrc({})},
       ExitUsage},
      {"a fault on the fourth line, CR LF line ends",
       DataRecord(0x0000, {1}) + "\r\n" + DataRecord(0x0001, {2}) + "\r\n\r\n" + EndRecord +
           "\r\n",
       {"result: -1", "error: hex2bin error: bad record format", "line: 3", "lowest: 0x00000000",
        "highest: 0x00000001", "blocks: 1", "crc32: " + AreaCrc({{0, 1}, {1, 2}})},
       ExitUsage},
      {"last address of the area",
       DataRecord(0x39FF, {0}) + "\n" + EndRecord + "\n",
       {"result: 0", "lowest: 0x000039FF", "highest: 0x000039FF", "blocks: 232",
        "crc32: " + AreaCrc({{0x39FF, 0}})},
       ExitOk},
  };
  const test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The name carries tq58 in lower case and the file is still read, so these cases also rely on
    // the name check ignoring case.
    const CtlRun run = Ctl({"hex-check", dir.Write("image_tq58.hex", c.text)});
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.OutLines(), c.lines);
    // A fault inside a file that can be read is a finding and belongs to the normal output. The
    // error stream is kept for files that are not examined at all, as the missing one below shows.
    EXPECT_EQ(run.err, "");
  }
  const CtlRun missing = Ctl({"hex-check", (dir.path() / "none.hex").string()});
  EXPECT_EQ(missing.status, ExitUsage);
  EXPECT_EQ(missing.out, "");
  EXPECT_THAT(missing.err, HasSubstr("none.hex"));
}

// What a command sent to simulated adapter 1, with its output.
struct BenchRun {
  CtlRun run;
  std::size_t wireBytes = 0, lineChanges = 0;
};
// Runs a command like Ctl, but also looks at the bench through the inspect hook, because the
// session lives inside RunCtl and cannot be reached from here afterwards. Only sizes are taken
// out, so nothing in the result points into the session.
BenchRun OnTheBench(const std::vector<std::string>& args) {
  std::istringstream in;
  std::ostringstream out, err;
  CtlEnvironment env{in, out, err, false, SessionOptions::Preferences::Memory};
  BenchRun r;
  env.inspect = [&r](Session& s) {
    // Both pointers are dereferenced unchecked, so the arguments must start a simulated bench on
    // which adapter 1 can be found.
    const SimAdapter& adapter = *s.bench()->FindAdapter(1);
    r.wireBytes = adapter.Wire().size();
    r.lineChanges = adapter.LineChanges().size();
  };
  r.run.status = RunCtl(args, env);
  r.run.out = out.str();
  r.run.err = err.str();
  return r;
}

TEST(FlashTest, AFileTheUpdateWouldNotTakeIsRefusedBeforeAnythingIsAskedOrSent) {
  const std::string NotFirmware = ": not a firmware file: its name must contain TQ58 and end in .hex";
  const test::TempDir dir;
  // One of the cases is written into this folder, so it has to exist before the table is built.
  std::filesystem::create_directories(dir.path() / "TQ58");
  struct Case {
    std::string file;
    std::string says;       // after the file's name
    // Looked for in both streams together, since hex-check puts a line fault on its output while
    // other refusals may stand on the error stream.
    std::string checkSays;  // what hex-check says of it
  } const cases[] = {
      {dir.Write("fw.hex", Firmware()), NotFirmware, NotFirmware},
      {dir.Write("TQ58.hex.bak", Firmware()), NotFirmware, NotFirmware},
      // Only the file's own name counts, not its folder's.
      {dir.Write("TQ58/fw.hex", Firmware()), NotFirmware, NotFirmware},
      {(dir.path() / "gone_TQ58.hex").string(), ": cannot open the firmware file",
       "cannot be read"},
      {dir.Write("bad_TQ58.hex", DataRecord(0, {1}) + "\n" + DataRecord(1, {2}) + "\n:0100\n"),
       ":3: not an Intel HEX file: hex2bin error: record length too short", "line: 3\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Not even the question is put: the file cannot be programmed whatever the answer.
    for (const bool yes : {true, false}) {
      std::vector<std::string> args{"--simulate", "--fast", "flash", c.file};
      if (yes) args.insert(args.begin(), "--yes");
      const BenchRun r = OnTheBench(args);
      // The status tells the order of the checks. A good file without --yes ends in ExitFailed, as
      // the next test shows, so ExitUsage in both rounds means the file was judged before the
      // consent.
      EXPECT_EQ(r.run.status, ExitUsage) << r.run.out << r.run.err;
      EXPECT_EQ(r.run.out, "");
      EXPECT_EQ(r.run.err, "tq58ctl: " + c.file + c.says + "\n");
      EXPECT_EQ(r.wireBytes, 0u);
      EXPECT_EQ(r.lineChanges, 0u);  // the device was not restarted either
    }
    // hex-check refuses the names flash refuses, and shows the line flash names.
    const CtlRun check = Ctl({"hex-check", c.file});
    EXPECT_EQ(check.status, ExitUsage);
    EXPECT_THAT(check.out + check.err, HasSubstr(c.checkSays));
  }
}

TEST(FlashTest, AgainstTheSimulatedDevice) {
  const test::TempDir dir;
  const std::string firmware = dir.Write("fw_TQ58.hex", Firmware());
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string line;  // among the output's lines
  } const cases[] = {
      {{"--yes", "flash", firmware}, ExitOk, "Programmierung erfolgreich!"},
      {{"--fault", "block-answers=FF,FF,00", "--yes", "flash", firmware},
       ExitFailed,
       "Programmierung fehlgeschlagen!"},
      {{"--fault", "block-answers=00,42", "--yes", "flash", firmware},
       ExitFailed,
       "Fehler: Unbekannte Blockantwort"},
      {{"--fault", "block-answers=FF*", "--yes", "flash", firmware},
       ExitFailed,
       "Fehler: Block 0 auch nach 10 Wiederholungen fehlerhaft"},
      // Pulled out a few seconds into the blocks.
      {{"--fault", "unplug-after=8000", "--yes", "flash", firmware},
       ExitFailed,
       "Verbindung zum Adapter mit Port-ID 1 verloren !"},
  };
  for (const Case& c : cases) {
    // The expected lines are the German texts, so the language is chosen explicitly.
    const CtlRun run = Ctl(InGerman(Simulated(c.args)));
    SCOPED_TRACE(::testing::PrintToString(c.args) + "\n" + run.out + run.err);
    EXPECT_EQ(run.status, c.status);
    EXPECT_THAT(run.OutLines(), Contains(c.line));
    EXPECT_THAT(run.out, Not(HasSubstr("\x1b")));  // plain lines off a terminal
  }

  // Without --yes and without a terminal to ask on, the update is refused.
  const CtlRun refused = Ctl({"--simulate", "--fast", "flash", firmware});
  // Not ExitUsage: the file itself is acceptable, only the consent is lacking.
  EXPECT_EQ(refused.status, ExitFailed);
  EXPECT_EQ(refused.out, "");
  EXPECT_THAT(refused.err, HasSubstr("refused"));
}

// An output that presses Ctrl-C once after the first line with each of `texts` has gone out.
class PressingBuffer final : public std::stringbuf {
 public:
  explicit PressingBuffer(std::vector<std::string> texts) : texts_(std::move(texts)) {}

 protected:
  // Called when the stream is flushed, not at each write, so a press falls at the first flush
  // after its line is complete. std::raise runs the handler on this same thread before it returns,
  // which puts the press at a fixed place in the output. Returning 0 keeps the stream in its good
  // state.
  int sync() override {
    const std::string text = str();
    for (std::string& t : texts_)
      if (!t.empty() && text.find(t + "\n") != std::string::npos) {
        // Emptied before the signal is raised. The search covers the whole text so far, so the
        // same line would otherwise match at every later flush and press again.
        t.clear();
        std::raise(SIGINT);
      }
    return 0;
  }

 private:
  std::vector<std::string> texts_;
};

TEST(FlashTest, CtrlCIsAnsweredAtOnceAndTheUpdateGoesOn) {
#ifdef _WIN32
  GTEST_SKIP() << "Ctrl-C comes through the console's handler on Windows, not as SIGINT";
#endif
  const test::TempDir dir;
  std::string image;
  // One record of 64 bytes for each block, 256 bytes in all, which gives the "von 4" in the lines
  // below.
  for (int block = 0; block < 4; ++block)
    image += DataRecord(static_cast<std::uint16_t>(block * 64),
                        test::Counting(64, static_cast<std::uint8_t>(block))) +
             "\n";
  const std::string firmware = dir.Write("fw_TQ58.hex", image + EndRecord + "\n");
  const std::string held =
      "Strg+C: Das Update wird NICHT unterbrochen, ein unterbrochenes Update hinterlässt ein "
      "Gerät, das nicht mehr funktioniert.";
  struct Case {
    // Paired by index with the answers. Blocks count from 0 and the one just announced is still
    // outstanding, so the remainder is the total less its number: after block 1 of 4 it is 3,
    // after block 0 it is 4, after block 3 it is 1.
    std::vector<std::string> pressedAfter;
    std::vector<std::string> answers;  // each the line right after its press's line
  } const cases[] = {
      {{"Block 1 von 4"}, {held + " Noch 3 von 4 Blöcken."}},
      {{"Block 0 von 4", "Block 3 von 4"},
       {held + " Noch 4 von 4 Blöcken.", held + " Noch 1 von 4 Blöcken."}},
      // Switched, the blocks not yet begun.
      {{"Updatemodus eingeschaltet!"}, {held}},
  };
  for (const Case& c : cases) {
    // Must be declared before the stream that writes through it, so that it outlives it.
    PressingBuffer buffer(c.pressedAfter);
    std::ostream out(&buffer);
    std::istringstream in;
    std::ostringstream err;
    CtlEnvironment env{in, out, err, false, SessionOptions::Preferences::Memory};
    const int status = RunCtl(InGerman(Simulated({"--yes", "flash", firmware})), env);
    std::vector<std::string> lines;
    std::istringstream printed(buffer.str());
    for (std::string line; std::getline(printed, line);) lines.push_back(line);
    SCOPED_TRACE(buffer.str() + err.str());

    EXPECT_EQ(status, ExitOk);
    EXPECT_THAT(lines, Contains("Programmierung erfolgreich!"));
    // Each block is confirmed exactly once, so a press neither drops a block nor makes one go out
    // again.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Block ok"), 4);
    ASSERT_EQ(c.pressedAfter.size(), c.answers.size());
    for (std::size_t n = 0; n < c.answers.size(); ++n) {
      const auto pressed = std::find(lines.begin(), lines.end(), c.pressedAfter[n]);
      ASSERT_NE(pressed, lines.end());
      // Checked before the line is read, since the pressed line could be the last one printed.
      ASSERT_NE(pressed + 1, lines.end());
      EXPECT_EQ(*(pressed + 1), c.answers[n]);
    }
    // The loop above finds each answer in its place; this count rules out any further ones.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("Strg+C", 0) == 0; }),
              static_cast<long>(c.answers.size()));
#ifndef _WIN32
    // Ctrl-C is given back with the update: the default handler again.
    struct sigaction now {};
    // A null new action only queries the handler and changes nothing.
    sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, nullptr);  // SIG_DFL
#endif
  }
}

TEST(FlashProgressTest, OnATerminalTheBlockLinesBecomeABar) {
  const Catalogue german;  // no language chosen: the texts as written
  const auto block = [](int n, int of) {
    return LogLine::Msg("Block %d von %d", {static_cast<long long>(n), static_cast<long long>(of)});
  };
  std::ostringstream out;
  {
    // The inner scope matters: the destructor ends a bar that is still standing, so the text is
    // read only after progress is gone.
    FlashProgress progress(german, out, true);
    progress.OnLog(LogLine::Msg("Updatemodus eingeschaltet!"));
    // The count comes before the block's line. The bar is drawn from the latest count and the
    // latest block text together, here 0/2 with "Block 0 von 2".
    progress.OnProgress(Operation::Update, 0, 2);
    progress.OnLog(block(0, 2));
    progress.OnLog(LogLine::Msg("Warte auf Blockprogrammierung:"));
    progress.OnLog(LogLine::Msg("Block fehlerhaft!"));
    progress.OnProgress(Operation::Update, 1, 2);
    progress.OnLog(LogLine::Msg("Block ok"));
    progress.OnLog(LogLine::Msg("Fehler: %s", {std::string("Unbekannte Blockantwort")}));
  }
  const std::string text = out.str();
  EXPECT_THAT(text, HasSubstr("Updatemodus eingeschaltet!\n"));
  // The carriage return goes to the start of the line and the escape sequence erases to its end,
  // so the new text replaces the old bar without leaving remnants.
  EXPECT_THAT(text, HasSubstr("\r\x1b[K" + ProgressBarText(0, 2, "Block 0 von 2")));
  // A fault must remain readable, so it takes the bar's line, ends with a newline and is not
  // overwritten by the next bar.
  EXPECT_THAT(text, HasSubstr("\r\x1b[KBlock fehlerhaft!\n"));
  EXPECT_THAT(text, HasSubstr(ProgressBarText(1, 2, "Block ok")));
  EXPECT_THAT(text, HasSubstr("\r\x1b[KFehler: Unbekannte Blockantwort\n"));
  EXPECT_THAT(text, Not(HasSubstr("Block 0 von 2\n")));
  EXPECT_EQ(text.back(), '\n');  // the bar still standing is ended
  // One of two blocks fills half the bar, and an empty caption adds nothing after the count.
  EXPECT_EQ(ProgressBarText(1, 2, ""), "[################................]  1/2");

  // A run that went to its end takes the bar away; the lines after it stand alone.
  std::ostringstream ended;
  {
    FlashProgress progress(german, ended, true);
    progress.OnProgress(Operation::Update, 0, 1);
    progress.OnLog(block(0, 1));
    progress.OnProgress(Operation::Update, 1, 1);
    BootloaderRun run;
    run.end = ProgrammingEnd::Done;
    // Reporting the end removes the bar, so the next log line follows the erase sequence directly
    // and no bar is drawn after it.
    progress.OnProgrammed(run);
    progress.OnLog(LogLine::Msg("Update erfolgreich"));
  }
  EXPECT_THAT(ended.str(), testing::EndsWith("\r\x1b[KUpdate erfolgreich\n"));

  // Off a terminal: every line as it is.
  std::ostringstream lines;
  {
    FlashProgress progress(german, lines, false);
    progress.OnProgress(Operation::Update, 0, 1);
    progress.OnLog(block(0, 1));
    progress.OnLog(LogLine::Msg("Block ok"));
  }
  // OnProgress leaves no trace here; the log lines alone carry the progress.
  EXPECT_EQ(lines.str(), "Block 0 von 1\nBlock ok\n");
}

}  // namespace
}  // namespace tq58
