#pragma once
// The program-wide state: the link to the device, the device mirror, the flags, the two
// windows as data, and the services every operation reaches through it.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/Host.h"
#include "app/PreferencesStore.h"
#include "app/ProgramVersion.h"
#include "form/MainForm.h"
#include "form/MemoryForm.h"
#include "link/Clock.h"
#include "link/Port.h"
#include "link/Link.h"
#include "locale/Gettext.h"

namespace tq58 {

inline constexpr int DeviceImageSize = 255;

// The setup block as the last successful read-out brought it from a device, verify-only
// read-outs included: what the device holds as far as the program knows.
struct ReadOutSetup {
  bool valid = false;
  std::uint32_t portId = 0;  // the adapter it came through
  std::uint16_t deviceId = 0;
  std::array<std::uint8_t, 32> cells{};
  // The whole reply: the setup block, then the live values.
  std::array<std::uint8_t, ReadOutReplySize> reply{};
};

// Where a backup of a device's setup went, or why there is none.
struct BackupResult {
  bool saved = false;
  std::string text;  // the file when saved, the reason otherwise
};
// What a write does when the setup cannot be kept before it: the window asks the user, the
// command line refuses unless told to write anyway.
enum class WithoutBackup { Ask, Refuse, Write };
// Keeps a device's setup before it is overwritten; the session installs the program's.
using BackupHook =
    std::function<BackupResult(std::uint16_t deviceId, const std::array<std::uint8_t, 32>& cells)>;

class App {
 public:
  // The adapters behind the narrow port.
  App(AdapterPorts& adapters, Host& platform, Clock& time) : host(platform), link(adapters, time) {
    link.SetTraceSink([this](const std::string& line) { Log(line); });
  }
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  Host& host;

  // The adapter port, the selected port ID, the reply buffer and the trace switch.
  Link link;
  // The per-user preferences; the program puts the platform's store here.
  std::unique_ptr<PreferencesStore> preferences = std::make_unique<MemoryPreferences>();
  // The message catalogue of this program's run: the built-in ones unless the session finds
  // the user's own. No language is chosen until the window (or the command line) does.
  Catalogue catalogue;

  MainForm form;
  MemoryForm form2;

  int PortComboIndex = -1;
  std::array<std::uint8_t, DeviceImageSize> DeviceImage{};
  std::uint16_t DeviceId = 0;
  ReadOutSetup LastReadOut;
  // Called before anything overwrites the device's setup (device/WriteBackup.h); without it
  // no backups are kept.
  BackupHook BackupSetup;
  // Set while an operation's backup covers the writes of the operations it runs in turn.
  bool SetupBackedUp = false;
  WithoutBackup WriteWithoutBackup = WithoutBackup::Ask;

  bool WarningsEnabled = true;
  bool AdminMode = false;
  // One-shot options of the window's next read-out (bbReadClick).
  bool QuietReadOut = false;
  bool VerifyOnlyReadOut = false;
  bool ReadOutOk = false;
  int ReadOutCount = 1;

  // Set while an operation runs; see OperationGuard.
  bool Busy = false;

  // Hooks for what listens above the operations. After each successful read-out of the
  // continuous read-out, its reply kept in LastReadOut: the chart and its recording.
  std::function<void()> onContinuousReadOut;
  // The chart window asked for, by its button or the console's words for the chart output.
  std::function<void()> onShowChart;

  // The translation of a German message identifier, or the identifier when the catalogue has
  // no entry for it. A format is looked up first and filled in afterwards.
  std::string _(std::string_view msgid) const { return catalogue.Lookup(msgid); }

  // Appends to the log memo; a text with line breaks becomes several lines.
  void Log(const std::string& text) { form.Memo1.Append(text); }
  void Pause(Millis ms) { link.Pause(ms); }
};

// One operation at a time. Operations process pending window events at a few points (the
// read-out and the version query at their start, the bootloader once per block); a click or
// a timer tick handled there would start a second operation in the middle of the first, on the
// same adapter. Every entry from the window takes this guard: when another operation holds it,
// the entry is refused and does nothing.
class OperationGuard {
 public:
  explicit OperationGuard(App& app) : app_(app), acquired_(!app.Busy) { app_.Busy = true; }
  ~OperationGuard() {
    if (acquired_) app_.Busy = false;
  }
  OperationGuard(const OperationGuard&) = delete;
  OperationGuard& operator=(const OperationGuard&) = delete;

  // False when another operation was running already.
  bool acquired() const { return acquired_; }

 private:
  App& app_;
  bool acquired_;
};

}  // namespace tq58
