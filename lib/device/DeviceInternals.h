#pragma once
// Internal to the device library; no client includes it. The library's operation files (the
// connection, the read-out, the transfer, the ports, the calibration, the cells, the continuous
// read-out, the firmware update, the ID write) are built on a Device: through this handle they
// raise its events, log its lines, take the steps they share and talk over its link. What a
// client may call is Device's public part alone. The library's own tests that check the link
// or a shared step under an operation reach them here as well.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "tq58/Device.h"

namespace tq58 {

class DeviceInternals {
 public:
  explicit DeviceInternals(Device& device) : device_(device) {}

  Link& link() const { return device_.link(); }

  void Log(const LogLine& line) const { device_.Log(line); }
  void Log(const char* msgid) const { device_.Log(msgid); }
  void Trace(const std::string& line) const { device_.Trace(line); }
  void ClearLog() const { device_.ClearLog(); }
  void Begin(Operation operation) const { device_.Begin(operation); }
  void End(Operation operation) const { device_.End(operation); }
  void Attempt(Operation operation, int attempt) const { device_.Attempt(operation, attempt); }
  void Progress(Operation operation, int done, int total) const {
    device_.Progress(operation, done, total);
  }
  void Lock(bool locked) const { device_.Lock(locked); }
  void Warn() const { device_.Warn(); }
  void Calibrating(const CalibrationCommand& command, bool running) const {
    device_.Calibrating(command, running);
  }
  Failure Fail(Failure::Kind kind, LogLine line) const {
    return device_.Fail(kind, std::move(line));
  }
  Failure NoAdapter() const { return device_.NoAdapter(); }
  Failure AdapterLost() const { return device_.AdapterLost(); }
  LogLine AdapterLostLine() const { return device_.AdapterLostLine(); }
  template <class F>
  void NotifyObservers(F&& f) const {
    device_.NotifyObservers(std::forward<F>(f));
  }
  bool HoldInReset() const { return device_.HoldInReset(); }
  bool EnsureAdapterOpen() const { return device_.EnsureAdapterOpen(); }
  Result<Done> BackUpSetup() const { return device_.BackUpSetup(); }
  void RecordReadOut(const std::uint8_t* reply) const { device_.RecordReadOut(reply); }
  int WriteCellVerified(std::uint8_t address, std::uint8_t value) const {
    return device_.WriteCellVerified(address, value);
  }

  // What the device last told us, as the operations learn it.
  void SetConnectedId(std::optional<std::uint16_t> id) const { device_.connectedId_ = id; }
  void SetVersion(const VersionInfo& version) const { device_.version_ = version; }

 private:
  Device& device_;
};

// The dashed line the log shows above a failed answer.
inline LogLine SeparatorLine() { return LogLine::Plain(std::string(71, '-')); }

// The internal handle of a device, for the library's operation files.
inline DeviceInternals Internal(Device& device) {
  return DeviceInternals(device);
}

}  // namespace tq58
