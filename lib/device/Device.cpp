#include "tq58/Device.h"

#include <algorithm>

#include "tq58/ReadOut.h"
#include "tq58/SetupBlock.h"
#include "tq58/SetupFields.h"

namespace tq58 {

namespace {

constexpr std::uint8_t CompatibleManagerVersion = 13;  // the device must ask for 1.3

}  // namespace

bool VersionInfo::compatible() const { return required == CompatibleManagerVersion; }

std::string DacText(std::uint16_t dac) {
  const double volts = static_cast<double>(dac) * 10.0 / 1023.0;
  return Format("AV DAC: %d (%2.2fV)", {static_cast<long long>(dac), volts});
}

Device::Device(AdapterPorts& adapters, Clock& time) : link_(adapters, time) {
  link_.SetTraceSink([this](const std::string& line) { Trace(line); });
}

// --- Events

void Device::Subscribe(DeviceObserver& observer) {
  if (std::find(observers_.begin(), observers_.end(), &observer) == observers_.end())
    observers_.push_back(&observer);
}

void Device::Unsubscribe(DeviceObserver& observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), &observer), observers_.end());
}

void Device::Log(const LogLine& line) {
  Notify([&](DeviceObserver& o) { o.OnLog(line); });
}

void Device::Trace(const std::string& line) {
  Notify([&](DeviceObserver& o) { o.OnTrace(line); });
}

void Device::ClearLog() {
  Notify([](DeviceObserver& o) { o.OnLogCleared(); });
}

void Device::Begin(Operation operation) {
  Notify([&](DeviceObserver& o) { o.OnBegin(operation); });
}
void Device::End(Operation operation) {
  Notify([&](DeviceObserver& o) { o.OnEnd(operation); });
}
void Device::Attempt(Operation operation, int attempt) {
  Notify([&](DeviceObserver& o) { o.OnAttempt(operation, attempt); });
}
void Device::Progress(Operation operation, int done, int total) {
  Notify([&](DeviceObserver& o) { o.OnProgress(operation, done, total); });
}
void Device::Warn() {
  Notify([](DeviceObserver& o) { o.OnWarning(); });
}
void Device::Calibrating(const CalibrationCommand& command, bool running) {
  Notify([&](DeviceObserver& o) { o.OnCalibration(command, running); });
}
void Device::Lock(bool locked) {
  Notify([&](DeviceObserver& o) { o.OnLock(locked); });
}

bool Device::Ask(const Question& question) { return questions_ && questions_->Ask(question); }

Failure Device::Fail(Failure::Kind kind, LogLine line) {
  Log(line);
  return Failure{kind, std::move(line), true};
}

// --- The adapter

bool Device::EnsureAdapterOpen() {
  if (link_.IsOpen()) return true;
  const bool open = link_.EnsureOpen();
  Notify([&](DeviceObserver& o) { o.OnAdapterOpened(open); });
  if (open) return true;
  // Why the open failed, when there is something to say: the backend's explanation, which
  // comes in English as the window shows it and stands as it is, or else, when
  // the adapter is not there at all (pulled out, or another one chosen), that a port search is
  // what helps. The adjustment retries the open in every step and once more in its read-out;
  // the same hint twice in a row says nothing new.
  LogLine hint = LogLine::Plain(link_.Ports().LastOpenHint());
  if (hint.text.empty()) {
    const std::vector<std::uint32_t> portIds = link_.Ports().List(OpenAdapterCapacity);
    if (std::find(portIds.begin(), portIds.end(), link_.SelectedPortId()) == portIds.end())
      hint = LogLine::Msg("Kein Adapter mit Port-ID %lu gefunden, bitte Ports suchen !",
                          {static_cast<long long>(link_.SelectedPortId())});
  }
  hint.onceInARow = true;
  if (!hint.text.empty()) Log(hint);
  return false;
}

Failure Device::NoAdapter() const {
  return Failure{Failure::Kind::NoAdapter,
                 LogLine::Msg("Der Adapter mit Port-ID %lu lässt sich nicht öffnen",
                              {static_cast<long long>(link_.SelectedPortId())}),
                 false};
}

LogLine Device::AdapterLostLine() const {
  return LogLine::Msg("Verbindung zum Adapter mit Port-ID %lu verloren !",
                      {static_cast<long long>(link_.SelectedPortId())});
}

Failure Device::AdapterLost() {
  const Failure failure = Fail(Failure::Kind::AdapterLost, AdapterLostLine());
  Warn();
  return failure;
}

// Both restarts begin alike: the device held in reset for 500 ms with the start-mode line low,
// the window locked meanwhile. False when no adapter could be opened.
bool Device::HoldInReset() {
  if (!EnsureAdapterOpen()) return false;
  Lock(true);
  link_.Restart(protocol::HoldInReset);
  return true;
}

// --- Read-out

void Device::RecordReadOut(const std::uint8_t* reply) {
  ReadOutSetup& r = lastReadOut;
  r.valid = true;
  r.portId = link_.SelectedPortId();
  r.deviceId = BigEndian16(reply + readout::DeviceId);
  std::copy_n(reply, r.cells.size(), r.cells.begin());
  std::copy_n(reply, r.reply.size(), r.reply.begin());
}

bool Device::ReadOutOfSelectedDevice() const {
  return lastReadOut.valid && lastReadOut.portId == link_.SelectedPortId();
}

// --- Backups

Result<Done> Device::NotBackedUp(const LogLine& reason) {
  Question question{Question::Kind::WithoutBackup,
                    LogLine::Msg("ACHTUNG:\nDie Einstellungen des Geräts konnten nicht gesichert "
                                 "werden.\nSoll trotzdem ohne Sicherung geschrieben werden ?\n"),
                    reason,
                    std::nullopt};
  const bool write = withoutBackup == WithoutBackup::Write ||
                     (withoutBackup == WithoutBackup::Ask && Ask(question));
  const LogArg why = reason.translated ? LogArg(Msgid{reason.text}) : LogArg(reason.text);
  if (write) {
    Log(LogLine::Msg("KEINE Sicherung der Einstellungen (%s), es wird ohne Sicherung "
                     "geschrieben !",
                     {why}));
    return Done{};
  }
  const Failure failure =
      Fail(Failure::Kind::NotBackedUp,
           LogLine::Msg("KEINE Sicherung der Einstellungen (%s), es wird nichts geschrieben !!!",
                        {why}));
  Warn();
  return failure;
}

Result<Done> Device::BackUpSetup() {
  if (!backup || setupBackedUp) return Done{};
  if (!ReadOutOfSelectedDevice() &&
      (!ReadOut(*this, {.quiet = true, .verifyOnly = true}) || !ReadOutOfSelectedDevice()))
    return NotBackedUp(LogLine::Msg("das Gerät wurde nicht ausgelesen"));
  const BackupResult result = backup(lastReadOut.deviceId, lastReadOut.cells);
  if (!result.saved) return NotBackedUp(LogLine::Plain(result.text));
  Log(LogLine::Msg("Einstellungen des Geräts gesichert: %s", {result.text}));
  return Done{};
}

// --- Cells

int Device::WriteCellVerified(std::uint8_t address, std::uint8_t value) {
  if (!EnsureAdapterOpen()) return -1;
  return tq58::WriteCellVerified(link_, address, value);
}

}  // namespace tq58
