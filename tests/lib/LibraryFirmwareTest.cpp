// The firmware update of the device library used alone: a Device over the simulated bench, an
// observer that writes down the events, a policy that answers the question. No App, no window.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "adapters/sim/SimBench.h"
#include "adapters/sim/SimDevice.h"
#include "tq58/Clock.h"
#include "tq58/Connection.h"
#include "tq58/Device.h"
#include "tq58/Firmware.h"

namespace tq58::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

class Recorder final : public DeviceObserver {
 public:
  void OnLog(const LogLine& line) override {
    lines.push_back(line);
    events.push_back("log " + line.text);
  }
  void OnTrace(const std::string& line) override { events.push_back("trace " + line); }
  void OnLogCleared() override { events.push_back("clear"); }
  void OnBegin(Operation op) override {
    events.push_back(std::string("begin ") + OperationName(op));
  }
  void OnEnd(Operation op) override { events.push_back(std::string("end ") + OperationName(op)); }
  void OnProgress(Operation op, int done, int total) override {
    if (op == Operation::Update)
      progress.push_back(std::to_string(done) + "/" + std::to_string(total));
    events.push_back("progress");
  }
  void OnWarning() override { events.push_back("warning"); }
  void OnUpdateMode() override { events.push_back("update mode"); }
  void OnProgrammed(const BootloaderRun& run) override {
    events.push_back(std::string("programmed ") + ProgrammingEndName(run.end));
  }
  void Clear() {
    events.clear();
    lines.clear();
    progress.clear();
  }

  std::vector<std::string> events;
  std::vector<LogLine> lines;
  std::vector<std::string> progress;
};

class Answers final : public QuestionPolicy {
 public:
  bool Ask(const Question& question) override {
    asked.push_back(question);
    return yes;
  }
  bool yes = true;
  std::vector<Question> asked;
};

// A device behind the simulated bench, connected in its configuration mode.
class Rig {
 public:
  Rig() {
    device.SelectPort(1);
    device.Subscribe(recorder);
    device.SetQuestionPolicy(&answers);
    EXPECT_TRUE(Connect(device, {.readAll = false}).ok());
    recorder.Clear();
  }

  // An image of `blocks` whole blocks from address 0, in a buffer room for `room` blocks.
  void Image(int blocks, int room = 8) {
    CreateRegion(0, static_cast<std::uint32_t>(room * BootloaderBlockSize - 1), 0xFFFFFFFF, 0xFF,
                 region);
    for (int i = 0; i < blocks * BootloaderBlockSize; ++i)
      region.buffer[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 5 + 1);
    region.lowest = 0;
    region.highest = static_cast<std::uint32_t>(blocks * BootloaderBlockSize - 1);
  }
  bool ImageProgrammed(int blocks) const {
    const auto size = static_cast<std::size_t>(blocks * BootloaderBlockSize);
    const std::vector<std::uint8_t>& image = sim().FirmwareImage();
    return image.size() >= size &&
           std::equal(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(size),
                      region.buffer.begin());
  }
  SimDevice& sim() const { return *bench->FindDevice(1); }
  bool UpdateModeSent() const {
    const auto& frames = sim().Frames().Entries();
    return std::any_of(frames.begin(), frames.end(),
                       [](const SimFrameRecord& f) { return f.bytes[0] == 0x58; });
  }

  VirtualClock clock;
  std::unique_ptr<SimBench> bench = MakeSimulatedBench(clock);
  Device device{*bench, clock};
  Recorder recorder;
  Answers answers;
  MemoryRegion region;
};

class LibraryFirmwareTest : public ::testing::Test, protected Rig {};

TEST_F(LibraryFirmwareTest, AWholeUpdateProgramsTheImageBlockByBlock) {
  Image(3);
  const std::uint8_t counter = sim().UpdateCounter();
  const FirmwareUpdate update = UpdateFirmware(device, region);

  ASSERT_TRUE(update.verdict.ok());
  ASSERT_TRUE(update.programming.has_value());
  const BootloaderRun& run = *update.programming;
  EXPECT_EQ(run.end, ProgrammingEnd::Done);
  EXPECT_EQ(run.blocks, 3);
  EXPECT_EQ(run.written, 3);
  EXPECT_EQ(run.repeats, 0);
  EXPECT_EQ(run.failedBlock, -1);
  EXPECT_TRUE(ImageProgrammed(3));
  EXPECT_EQ(sim().UpdateCounter(), counter + 1);
  EXPECT_TRUE(device.PortOpen());         // opened again for normal work
  EXPECT_THAT(answers.asked, IsEmpty());  // the client confirms before, not the update

  // Progress before every block frame, then once every block is taken.
  EXPECT_THAT(recorder.progress, ElementsAre("0/3", "1/3", "2/3", "3/3"));
  EXPECT_THAT(recorder.events,
              ElementsAreArray(std::vector<std::string>{
                  "begin firmware update",
                  "log -> schalte Gerät in den Updatemodus !",
                  "log Updatemodus eingeschaltet!",
                  "update mode",
                  "log Verbindungsaufbau",
                  "log Antwort",
                  "progress",
                  "log Block %d von %d",
                  "log Warte auf Blockprogrammierung:",
                  "log Block ok",
                  "progress",
                  "log Block %d von %d",
                  "log Warte auf Blockprogrammierung:",
                  "log Block ok",
                  "progress",
                  "log Block %d von %d",
                  "log Warte auf Blockprogrammierung:",
                  "log Block ok",
                  "progress",
                  "log Block %d von %d",  // the end frame goes out under the last label
                  "clear",
                  "log Programmierung erfolgreich!\nBitte neu verbinden!",
                  "programmed done",
                  "end firmware update"}));
  // The block labels are message identifiers with their numbers.
  std::vector<LogLine> labels;
  std::copy_if(recorder.lines.begin(), recorder.lines.end(), std::back_inserter(labels),
               [](const LogLine& l) { return l.text == "Block %d von %d"; });
  EXPECT_THAT(labels, ElementsAre(LogLine::Msg("Block %d von %d", {0LL, 3LL}),
                                  LogLine::Msg("Block %d von %d", {1LL, 3LL}),
                                  LogLine::Msg("Block %d von %d", {2LL, 3LL}),
                                  LogLine::Msg("Block %d von %d", {2LL, 3LL})));
}

// The bootloader's answers as the simulated device is told to give them: what the run found,
// how it ended, and the failure as logged.
TEST(LibraryFirmware, TheBlockAnswersDecideTheRun) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> answers;
    bool repeatLast;
    ProgrammingEnd end;
    int written, repeats, failedBlock;
    std::optional<std::uint8_t> answer;
    std::optional<Failure::Kind> kind;
    LogLine reason;
    std::vector<std::string> progress;
  } const cases[] = {
      {"good",
       {},
       false,
       ProgrammingEnd::Done,
       3,
       0,
       -1,
       std::nullopt,
       std::nullopt,
       {},
       {"0/3", "1/3", "2/3", "3/3"}},
      {"repeated twice, then taken",
       {0xFF, 0xFF, 0x00},
       false,
       ProgrammingEnd::Repeated,
       3,
       2,
       -1,
       std::nullopt,
       Failure::Kind::BadChecksum,
       LogLine::Msg("Programmierung fehlgeschlagen!"),
       {"0/3", "0/3", "0/3", "1/3", "2/3", "3/3"}},
      {"an answer it does not give",
       {0x00, 0x42},
       false,
       ProgrammingEnd::BlockWrongAnswer,
       1,
       0,
       1,
       std::uint8_t{0x42},
       Failure::Kind::WrongAnswer,
       LogLine::Msg("Fehler: %s", {std::string("Unbekannte Blockantwort")}),
       {"0/3", "1/3"}},
      {"faulty for ever",
       {0xFF},
       true,
       ProgrammingEnd::BlockRefused,
       0,
       BlockRepeatLimit,
       0,
       std::uint8_t{0xFF},
       Failure::Kind::BadChecksum,
       LogLine::Msg("Fehler: Block %d auch nach %d Wiederholungen fehlerhaft",
                    {0LL, static_cast<long long>(BlockRepeatLimit)}),
       std::vector<std::string>(BlockRepeatLimit + 1, "0/3")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    Recorder& recorder = rig.recorder;
    rig.Image(3);
    rig.sim().Faults().ScriptBlockAnswers(c.answers, c.repeatLast);

    const FirmwareUpdate update = UpdateFirmware(rig.device, rig.region);
    ASSERT_TRUE(update.programming.has_value());
    const BootloaderRun& run = *update.programming;
    EXPECT_EQ(run.end, c.end) << ProgrammingEndName(run.end);
    EXPECT_EQ(run.blocks, 3);
    EXPECT_EQ(run.written, c.written);
    EXPECT_EQ(run.repeats, c.repeats);
    EXPECT_EQ(run.failedBlock, c.failedBlock);
    EXPECT_EQ(run.answer, c.answer);
    EXPECT_EQ(recorder.progress, c.progress);
    EXPECT_EQ(recorder.events.back(), "end firmware update");
    EXPECT_EQ(recorder.events[recorder.events.size() - 2],
              std::string("programmed ") + ProgrammingEndName(c.end));
    if (!c.kind) {
      EXPECT_TRUE(update.verdict.ok());
      EXPECT_TRUE(rig.ImageProgrammed(3));
      continue;
    }
    ASSERT_FALSE(update.verdict.ok());
    EXPECT_EQ(update.verdict.failure().kind, *c.kind)
        << FailureKindName(update.verdict.failure().kind);
    EXPECT_TRUE(update.verdict.failure().logged);
    EXPECT_EQ(update.verdict.failure().reason, c.reason);
    EXPECT_EQ(recorder.lines.back(), c.reason);
    EXPECT_FALSE(run.verdict.ok());
    // A run that went to its end clears the log for its verdict; a fault leaves it standing.
    EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "clear"),
              run.ranToItsEnd() ? 1 : 0);
  }
}

// Faults of the line and the adapter: a device that sends nothing, an adapter pulled out on the
// update-mode command or on the first block frame, no adapter at all.
TEST(LibraryFirmware, WhatTheUpdateDoesWhenTheLineOrTheAdapterFails) {
  struct Case {
    const char* name;
    std::function<void(Rig&)> fault;
    bool switched;
    std::optional<ProgrammingEnd> end;
    Failure::Kind kind;
    LogLine reason;
  } const cases[] = {
      {"silent device", [](Rig& t) { t.sim().Faults().silent = true; }, true,
       ProgrammingEnd::HandshakeSilent, Failure::Kind::NoAnswer,
       LogLine::Msg("Fehler: %s", {Msgid{"Ungültige oder keine Antwort beim Verbindungsaufbau"}})},
      {"pulled out on the first block frame", [](Rig& t) { t.bench->Adapter(0).UnplugOnWrite(3); },
       true, ProgrammingEnd::BlockSilent, Failure::Kind::AdapterLost,
       LogLine::Msg("Verbindung zum Adapter mit Port-ID %lu verloren !", {1LL})},
      {"pulled out on the update-mode command",
       [](Rig& t) { t.bench->Adapter(0).UnplugOnWrite(1); }, false, std::nullopt,
       Failure::Kind::AdapterLost, LogLine::Msg("-> AUFRUF Updatemodus FEHLGESCHLAGEN!")},
      {"no adapter",
       [](Rig& t) {
         t.device.ClosePort();
         t.device.SelectPort(99);
       },
       false, std::nullopt, Failure::Kind::NoAdapter,
       LogLine::Msg("-> AUFRUF Updatemodus FEHLGESCHLAGEN!")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.Image(2);
    c.fault(rig);
    rig.recorder.Clear();
    const FirmwareUpdate update = UpdateFirmware(rig.device, rig.region);
    ASSERT_FALSE(update.verdict.ok());
    EXPECT_EQ(update.verdict.failure().kind, c.kind)
        << FailureKindName(update.verdict.failure().kind);
    EXPECT_EQ(update.verdict.failure().reason, c.reason);
    EXPECT_EQ(update.programming.has_value(), c.switched);
    if (c.end) {
      EXPECT_EQ(update.programming->end, *c.end) << ProgrammingEndName(update.programming->end);
      EXPECT_EQ(update.programming->written, 0);
    }
    const auto& events = rig.recorder.events;
    EXPECT_EQ(std::count(events.begin(), events.end(), "update mode"), c.switched ? 1 : 0);
    // A switch that failed is said at once; the bootloader's faults stand in the log alone.
    EXPECT_EQ(std::count(events.begin(), events.end(), "warning"), c.switched ? 0 : 1);
    EXPECT_EQ(events.back(), "end firmware update");
    EXPECT_TRUE(std::find(events.begin(), events.end(), "progress") == events.end() ||
                c.end == ProgrammingEnd::BlockSilent);
  }
}

TEST_F(LibraryFirmwareTest, TheConfirmationGoesToThePolicy) {
  for (const bool yes : {true, false}) {
    answers.yes = yes;
    answers.asked.clear();
    EXPECT_EQ(ConfirmFirmwareUpdate(device), yes);
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0].kind, Question::Kind::Update);
    EXPECT_EQ(answers.asked[0].text.text.rfind("ACHTUNG:\nDas Update wird auf eigene Gefahr", 0),
              0u);
    EXPECT_FALSE(answers.asked[0].reason.has_value());
  }
  // Without a policy every question is answered No.
  device.SetQuestionPolicy(nullptr);
  EXPECT_FALSE(ConfirmFirmwareUpdate(device));
}

// The setup is kept before the device is switched; when it cannot be and the client refuses to
// write without it, the device is never switched.
TEST_F(LibraryFirmwareTest, TheSetupIsKeptBeforeTheSwitch) {
  Image(1);
  std::vector<std::uint16_t> kept;
  bool updateModeAtBackup = true;
  device.backup = [&](std::uint16_t id, const SetupCells&) {
    kept.push_back(id);
    updateModeAtBackup = UpdateModeSent();
    return BackupResult{true, "/backups/setup.ini"};
  };
  ASSERT_TRUE(UpdateFirmware(device, region).verdict.ok());
  EXPECT_THAT(kept, ElementsAre(sim().Id()));
  EXPECT_FALSE(updateModeAtBackup);
  EXPECT_TRUE(std::any_of(recorder.lines.begin(), recorder.lines.end(), [](const LogLine& l) {
    return l.text == "Einstellungen des Geräts gesichert: %s";
  }));

  // Refused without a backup: nothing switched, nothing programmed.
  Rig other;
  other.Image(1);
  other.device.backup = [](std::uint16_t, const SetupCells&) {
    return BackupResult{false, "disk full"};
  };
  other.device.withoutBackup = WithoutBackup::Refuse;
  const FirmwareUpdate refused = UpdateFirmware(other.device, other.region);
  ASSERT_FALSE(refused.verdict.ok());
  EXPECT_EQ(refused.verdict.failure().kind, Failure::Kind::NotBackedUp);
  EXPECT_FALSE(refused.programming.has_value());
  EXPECT_FALSE(other.UpdateModeSent());
  EXPECT_EQ(std::count(other.recorder.events.begin(), other.recorder.events.end(), "update mode"),
            0);
}

}  // namespace
}  // namespace tq58::test
