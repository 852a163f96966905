#pragma once
// The window's state over a session's device: the two windows as data, the device image the
// editor works on, the window's flags, and the services its handlers reach through it. The
// device, the catalogue and the preferences are the session's; the App only borrows them.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "state/Host.h"
#include "tq58/Outcome.h"
#include "storage/PreferencesStore.h"
#include "version/ProgramVersion.h"
#include "model/MainForm.h"
#include "model/MemoryForm.h"
#include "tq58/Clock.h"
#include "tq58/Port.h"
#include "tq58/Device.h"
#include "tq58/Gettext.h"

namespace tq58 {

class WindowClient;

class App {
 public:
  // The adapters behind the narrow port. The window mirrors the device from the start.
  // The window over a session's device and catalogue.
  App(Device& device, Catalogue& catalogue, Host& platform);
  // A window with a device and a catalogue of its own, on these adapters (tests, benchmarks).
  App(AdapterPorts& adapters, Host& platform, Clock& time);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  Host& host;

 private:
  // What an App of its own holds; empty when the session's are borrowed.
  std::unique_ptr<Device> ownDevice_;
  std::unique_ptr<Catalogue> ownCatalogue_;

 public:
  // The device behind the selected adapter: the selected port ID, the open adapter and the
  // trace switch are its own.
  Device& device;
  // The per-user preferences; the program puts the platform's store here.
  std::unique_ptr<PreferencesStore> preferences = std::make_unique<MemoryPreferences>();
  // The message catalogue of this program's run: the built-in ones unless the session finds
  // the user's own. No language is chosen until the window does.
  Catalogue& catalogue;

  MainForm form;
  MemoryForm form2;

  int PortComboIndex = -1;
  // The setup block the editor shows and makes: a read-out's, a settings file's or the
  // preferences'. The device's own is device.lastReadOut.
  SetupCells DeviceImage{};
  std::uint16_t DeviceId = 0;
  // The device's own: what it last told us, and its backups before a write.
  ReadOutSetup& LastReadOut = device.lastReadOut;
  // Called before anything overwrites the device's setup (state/WriteBackup.h); without it
  // no backups are kept.
  BackupHook& BackupSetup = device.backup;
  // Set while an operation's backup covers the writes of the operations it runs in turn.
  bool& SetupBackedUp = device.setupBackedUp;
  WithoutBackup& WriteWithoutBackup = device.withoutBackup;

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
  void Pause(Millis ms) { device.clock().Sleep(ms); }

  // The outcome of a library operation: a failure's reason in the catalogue's language.
  template <class T>
  Outcome OutcomeOf(const Result<T>& result) const {
    return tq58::OutcomeOf(result, catalogue);
  }
  Outcome OutcomeOf(const Failure& failure) const { return tq58::OutcomeOf(failure, catalogue); }

  // The window's mirror of the device: it listens to the device's events and answers its
  // questions. Tests and tq58ctl may take it away (and put it back) with Detach/Attach.
  WindowClient& window() { return *window_; }

 private:
  std::unique_ptr<WindowClient> window_;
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
