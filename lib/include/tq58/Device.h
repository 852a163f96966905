#pragma once
// One TQ58 behind one adapter: the link to it and what it last told us (its setup block and
// live values, its version and ID). Its operations take what they need as parameters and
// return typed results; what happens meanwhile goes to the observers as events, and questions
// to the client's policy. No operation touches a window: the window and tq58ctl are clients
// alike.
//
// What a client may call is public here: the adapter it works on (port selection, close, the
// trace switch), events and questions, and what the device last told us. The event raisers,
// the steps the operations share (the adapter opened, the backup before a write, a cell
// written and read back) and the link itself are private: the library's own operation files
// reach them through DeviceInternals (device/DeviceInternals.h, internal to the library), so a
// client cannot raise the device's events or talk past its operations. The operations are free
// functions taking the Device first, each in a header of its own: Connection.h (connect,
// disconnect, version), ReadOut.h, Transfer.h, Ports.h (port search, bus), Calibration.h,
// Cells.h, Identity.h, Firmware.h, Continuous.h.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tq58/Events.h"
#include "tq58/Result.h"
#include "tq58/Clock.h"
#include "../../link/Link.h"
#include "tq58/Port.h"
#include "../../link/Protocol.h"

namespace tq58 {

class Device {
 public:
  Device(AdapterPorts& adapters, Clock& time);
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  Clock& clock() const { return link_.Time(); }

  // --- The adapter the device is reached through
  // The adapters the backend offers (the bus to watch, the list of ports).
  AdapterPorts& ports() { return link_.Ports(); }
  // The adapter every operation uses; selecting another does not close the open one.
  std::uint32_t SelectedPortId() const { return link_.SelectedPortId(); }
  void SelectPort(std::uint32_t portId) { link_.SelectPort(portId); }
  // Whether an adapter is open; the next operation opens the selected one when none is.
  bool PortOpen() const { return link_.IsOpen(); }
  // Closes the open adapter, if any.
  void ClosePort() { link_.Close(); }
  // Raw reply bytes into the log (the service console's switch, never stored).
  bool TraceEnabled() const { return link_.TraceEnabled(); }
  void SetTraceEnabled(bool on) { link_.SetTraceEnabled(on); }

  // --- Events and questions
  void Subscribe(DeviceObserver& observer);
  void Unsubscribe(DeviceObserver& observer);
  // The policy that answers questions; without one every question is answered No.
  void SetQuestionPolicy(QuestionPolicy* policy) { questions_ = policy; }

  // --- Backups before a write
  BackupHook backup;
  WithoutBackup withoutBackup = WithoutBackup::Ask;
  // Set while an operation's backup covers the writes of the operations it runs in turn.
  bool setupBackedUp = false;

  // --- What the device last told us
  ReadOutSetup lastReadOut;
  const std::optional<VersionInfo>& version() const { return version_; }
  // The ID the device answered the last connect with; nothing when that connect got no good
  // answer.
  const std::optional<std::uint16_t>& connectedId() const { return connectedId_; }
  // The continuous read-out: while on, a read-out says nothing and ends the mode when it fails.
  bool continuous() const { return continuous_; }
  void SetContinuous(bool on) { continuous_ = on; }

  // True when lastReadOut came through the adapter every exchange uses now.
  bool ReadOutOfSelectedDevice() const;

  // Asks the client's policy; for a client that asks a write's question ahead of the write
  // (the ID transfer, a cell write).
  bool Ask(const Question& question);

 private:
  // The library's operation files reach what follows through DeviceInternals.
  friend class DeviceInternals;

  Link& link() { return link_; }

  // --- What the operations share
  // Opens the selected adapter when none is open; the reason is logged as a hint when there is
  // one. True when an adapter is open.
  bool EnsureAdapterOpen();
  // Keeps the setup before a write; see WithoutBackup. Not ok means the caller writes nothing.
  Result<Done> BackUpSetup();
  // Takes the setup block of a good read-out reply as the device's own.
  void RecordReadOut(const std::uint8_t* reply);
  // A cell written and read back; the value when the device confirms it, else -1.
  int WriteCellVerified(std::uint8_t address, std::uint8_t value);
  const Link& link() const { return link_; }

  // --- Events raised by the operations built on the device
  void Log(const LogLine& line);
  void Log(const char* msgid) { Log(LogLine::Msg(msgid)); }
  void Trace(const std::string& line);
  void ClearLog();
  void Begin(Operation operation);
  void End(Operation operation);
  void Attempt(Operation operation, int attempt);
  void Progress(Operation operation, int done, int total);
  void Lock(bool locked);
  void Warn();
  // A calibration function runs, or has ended (DeviceObserver::OnCalibration).
  void Calibrating(const CalibrationCommand& command, bool running);
  // A failure, logged.
  Failure Fail(Failure::Kind kind, LogLine line);
  // The selected adapter could not be opened. Not logged: the window shows it in its port box,
  // and the adapter's hint has been logged already.
  Failure NoAdapter() const;
  // The adapter failed a call during the operation and is forgotten (pulled out, or dead):
  // said so in the log, in the client's language, with a warning.
  Failure AdapterLost();
  // Its line, for an operation that says its faults without a warning (the bootloader's).
  LogLine AdapterLostLine() const;
  // Tells every observer: for the events of the operations built on the device.
  template <class F>
  void NotifyObservers(F&& f) {
    Notify(std::forward<F>(f));
  }

  template <class F>
  void Notify(F&& f) {
    // An observer that subscribes another while it is told keeps the list intact.
    const std::vector<DeviceObserver*> observers = observers_;
    for (DeviceObserver* o : observers) f(*o);
  }
  bool HoldInReset();
  Result<Done> NotBackedUp(const LogLine& reason);

  Link link_;
  std::vector<DeviceObserver*> observers_;
  QuestionPolicy* questions_ = nullptr;
  std::optional<VersionInfo> version_;
  std::optional<std::uint16_t> connectedId_;
  bool continuous_ = false;
};

// "AV DAC: %d (%2.2fV)".
std::string DacText(std::uint16_t dac);

}  // namespace tq58
