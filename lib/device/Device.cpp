#include "tq58/Device.h"

#include <algorithm>

#include "tq58/SetupBlock.h"
#include "tq58/SetupFields.h"

namespace tq58 {

namespace {

constexpr std::uint8_t CompatibleManagerVersion = 13;  // the device must ask for 1.3
constexpr int TransferAttempts = 3;
const std::string Separator71(71, '-');

long long Major(std::uint8_t v) { return v / 10; }
long long Minor(std::uint8_t v) { return v % 10; }

LogLine Separator() { return LogLine::Plain(Separator71); }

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

// --- The port search

std::vector<std::uint32_t> Device::SearchPorts() {
  constexpr int PortSearchCapacity = 50;
  Begin(Operation::PortSearch);
  link_.Close();
  const std::vector<std::uint32_t> portIds = link_.Ports().List(PortSearchCapacity);
  Log("------ Suche Ports ------");
  Log(LogLine::Msg("%d Ports gefunden:", {static_cast<long long>(portIds.size())}));
  for (std::size_t i = 0; i < portIds.size(); ++i)
    Log(LogLine::Msg("%d. port-ID: %lu",
                     {static_cast<long long>(i + 1), static_cast<long long>(portIds[i])}));
  Log(LogLine::Plain(std::string(35, '-')));
  End(Operation::PortSearch);
  return portIds;
}

std::vector<BusEvent> Device::PollBus() {
  const std::vector<BusEvent> events = link_.Ports().PollBusEvents();
  for (const BusEvent& e : events)
    Log(LogLine::Msg(e.kind == BusEvent::Kind::Arrived ? "Adapter mit Port-ID %lu eingesteckt"
                                                       : "Adapter mit Port-ID %lu entfernt",
                     {static_cast<long long>(e.portId)}));
  return events;
}

// --- Connect and disconnect

Result<Connection> Device::Connect(ConnectOptions options) {
  Begin(Operation::Connect);
  connectedId_.reset();
  const auto done = [this](Result<Connection> result) {
    End(Operation::Connect);
    return result;
  };
  if (!HoldInReset()) return done(NoAdapter());
  link_.Restart(protocol::IntoConfiguration);
  link_.Purge();
  Lock(false);
  link_.Pause(protocol::ConnectPause);

  const Reply reply = link_.Exchange(protocol::Connect);
  if (reply.status == Reply::Status::Lost) return done(AdapterLost());
  if (!reply.complete())
    return done(Fail(Failure::Kind::NoAnswer, LogLine::Msg("NICHT verbunden(1) !")));
  if (link_.TraceEnabled()) {
    ClearLog();
    for (int i = 0; i < 4; ++i) Trace(ByteTraceLine(i, reply.bytes[static_cast<std::size_t>(i)]));
  }
  if (!reply.ok())
    return done(Fail(reply.status == Reply::Status::BadCheck ? Failure::Kind::WrongAnswer
                                                             : Failure::Kind::NoAnswer,
                     LogLine::Msg("NICHT verbunden(2) !")));
  Connection connection;
  connection.deviceId = BigEndian16(reply.bytes.data() + 1);
  connectedId_ = connection.deviceId;
  Log(LogLine::Msg("Mit Gerät verbunden. ID: %d", {static_cast<long long>(connection.deviceId)}));
  link_.Pause(protocol::Connect.settle);
  if (!options.readAll) return done(connection);

  // Whatever the version query finds, the connect goes on.
  if (const Result<VersionInfo> version = QueryVersion()) connection.version = version.value();
  Result<ReadOutData> readOut = ReadOut({.quiet = true});
  // The device ID and the version stay known when the read-out fails.
  if (!readOut) return done(Result<Connection>(readOut.failure(), connection));
  connection.readOut = readOut.value();
  return done(connection);
}

Result<Done> Device::Disconnect() {
  Begin(Operation::Disconnect);
  const auto done = [this](Result<Done> result) {
    End(Operation::Disconnect);
    return result;
  };
  if (!HoldInReset()) return done(NoAdapter());
  // CBUS3 stays low: the device starts in its operating mode. Nothing answers a disconnect, so
  // the adapter taking the line changes is all there is to go by: one pulled out meanwhile has
  // restarted nothing.
  if (!link_.Restart(protocol::IntoOperation)) {
    Lock(false);
    return done(Fail(Failure::Kind::AdapterLost,
                     LogLine::Msg("Gerät NICHT getrennt, Adapter nicht erreichbar !")));
  }
  Log("Verbindung getrennt, Gerät im Betriebsmodus !");
  Lock(false);
  return done(Done{});
}

// --- Version

Result<VersionInfo> Device::QueryVersion() {
  Begin(Operation::Version);
  const auto done = [this](Result<VersionInfo> result) {
    Notify([&](DeviceObserver& o) { o.OnVersion(result); });
    End(Operation::Version);
    return result;
  };
  if (!EnsureAdapterOpen()) return done(NoAdapter());

  const Reply reply = link_.Exchange(protocol::Version);
  const std::uint8_t* r = reply.bytes.data();
  std::optional<Failure> failure;
  VersionInfo info;
  if (reply.status == Reply::Status::Lost) {
    failure = AdapterLost();
  } else if (!reply.complete()) {
    Log(Separator());
    failure = Fail(Failure::Kind::NoAnswer, LogLine::Msg("Keine oder falsche Antwort vom Gerät !!!"));
  } else if (!reply.ok()) {
    Log(Separator());
    failure = Fail(Failure::Kind::BadChecksum, LogLine::Msg("FEHLER IN DER DATENÜBERTRAGUNG !!!"));
    Warn();
  } else {
    if (link_.TraceEnabled())
      for (int i = 0; i < 4; ++i) Trace(ByteTraceLine(i, r[i]));
    info = VersionInfo{r[0], BigEndian16(r + 1), r[3]};
    version_ = info;
    Log(LogLine::Msg("Gerät V%d.%d", {Major(info.firmware), Minor(info.firmware)}));
    if (info.compatible())
      Log(LogLine::Msg("Manager-Software V%d.%dx ist kompatibel", {1LL, 3LL}));
    else
      Log(LogLine::Msg("Falsche Manager-Software Version, benötige V%d.%dx !!!",
                       {Major(info.required), Minor(info.required)}));
  }
  if (link_.IsOpen()) link_.Purge();
  if (failure) return done(*failure);
  return done(info);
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

Result<ReadOutData> Device::ReadOut(ReadOutOptions options) {
  Begin(Operation::ReadOut);
  EnsureAdapterOpen();
  const int losses = link_.Losses();

  std::optional<ReadOutData> data;
  // Why the last attempt failed: no whole reply, or one whose checksum was wrong.
  Failure::Kind why = Failure::Kind::NoAnswer;
  for (int attempt = 1; !data && attempt <= protocol::ReadOut.attempts; ++attempt) {
    Attempt(Operation::ReadOut, attempt);
    const Reply reply = link_.Exchange(protocol::ReadOut);
    why = reply.status == Reply::Status::BadCheck ? Failure::Kind::BadChecksum
                                                  : Failure::Kind::NoAnswer;
    if (reply.complete() && link_.TraceEnabled()) {
      ClearLog();
      for (int i = 0; i < ReadOutChecksumIndex; ++i)
        Trace(ByteTraceLine(i, reply.bytes[static_cast<std::size_t>(i)]));
    }
    if (reply.ok()) {
      RecordReadOut(reply.bytes.data());
      data = ReadOutData{lastReadOut.portId, lastReadOut.deviceId, lastReadOut.cells,
                         DecodeReadOutReply(reply.bytes.data()), lastReadOut.reply};
    }
    if (link_.IsOpen()) link_.Purge();
  }

  if (!data) {
    std::optional<Failure> failure;
    if (link_.Losses() != losses) {
      // Not the device's fault, nor its version's: the adapter went away.
      failure = AdapterLost();
    } else {
      Log(Separator());
      failure = Fail(why,
                     LogLine::Msg("Keine oder falsche Antwort vom Gerät !!!"));
      Log("Möglicherweise falsche Version");
      Warn();
    }
    continuous_ = false;
    const Result<ReadOutData> result(*failure);
    Notify([&](DeviceObserver& o) { o.OnReadOut(result, options); });
    End(Operation::ReadOut);
    return result;
  }
  version_ = VersionInfo{data->live.FwVersion, data->live.DeviceId, data->live.MgrVersion};
  const Result<ReadOutData> result(*data);
  Notify([&](DeviceObserver& o) { o.OnReadOut(result, options); });
  if (!options.verifyOnly) {
    // The editor shows the block as it came; a switch-on minimum it cannot show is corrected
    // there, and said.
    for (const SetupField& field : SetupFields())
      if (CorrectField(field, FieldValue(field, data->setup)).corrected)
        Log("Einschalt-Mindestwert wurde korrigiert, bitte neu übertragen !");
    if (!continuous_ && !options.quiet) Log("Gerät wurde ausgelesen!");
  }
  End(Operation::ReadOut);
  return result;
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
      (!ReadOut({.quiet = true, .verifyOnly = true}) || !ReadOutOfSelectedDevice()))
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

// --- Transfer

Question TransferQuestion() {
  return Question{Question::Kind::Transfer,
                  LogLine::Msg("ACHTUNG:\nSollen alle Einstellungen übertragen werden ?\n"),
                  std::nullopt, std::nullopt};
}

Result<Transferred> Device::Transfer(const SetupCells& setup) {
  Begin(Operation::Transfer);
  const auto done = [this](Result<Transferred> result) {
    End(Operation::Transfer);
    return result;
  };
  Question question = TransferQuestion();
  question.change = Question::SetupChange{ReadOutOfSelectedDevice(), lastReadOut.cells, setup};
  if (!Ask(question))
    return done(Failure{Failure::Kind::Refused, LogLine::Msg("abgelehnt"), false});
  EnsureAdapterOpen();
  const int losses = link_.Losses();

  bool backedUp = false;
  std::optional<Failure> last;
  // The cells the last attempt's read-back found different.
  std::vector<CellMismatch> mismatches;
  for (int attempt = 1; attempt <= TransferAttempts; ++attempt) {
    // An adapter gone under the transfer takes the rest with it: no attempt can reach the
    // device, and the read-back did not fail, it never happened.
    if (link_.Losses() != losses) return done(AdapterLost());
    mismatches.clear();
    if (!link_.IsOpen()) {
      last = Fail(Failure::Kind::ReadBackFailed,
                  LogLine::Msg("Fehler beim Auslesen der Einstellungen!"));
      continue;
    }
    ClearLog();
    Log("Übertrage die Einstellungen...");
    Attempt(Operation::Transfer, attempt);
    // The backup is made once, in the first attempt that sends, after the log is cleared so
    // that its line stays in sight.
    if (!backedUp) {
      const Result<Done> kept = BackUpSetup();
      if (!kept) return done(kept.failure());  // nothing was sent, and nothing will be
      backedUp = true;
    }
    Progress(Operation::Transfer, 0, SetupBlockSize);
    for (int n = 0; n < SetupBlockSize; ++n) {
      link_.WriteCell(static_cast<std::uint8_t>(n), setup[static_cast<std::size_t>(n)]);
      Progress(Operation::Transfer, n + 1, SetupBlockSize);
    }
    if (link_.Losses() != losses) return done(AdapterLost());
    link_.Pause(protocol::SetupStoreTime);
    Log("Prüfe die Übertragung...");
    const Result<ReadOutData> verified = ReadOut({.quiet = true, .verifyOnly = true});
    if (!verified && verified.failure().kind == Failure::Kind::AdapterLost)
      return done(verified.failure());
    if (!verified) {
      last = Fail(Failure::Kind::ReadBackFailed,
                  LogLine::Msg("Fehler beim Auslesen der Einstellungen!"));
      continue;
    }
    const bool trace = link_.TraceEnabled();
    if (trace) ClearLog();
    bool same = true;
    for (std::size_t n = 0; same && n < SetupBlockSize; ++n) {
      const std::uint8_t sent = setup[n], read = lastReadOut.cells[n];
      if (trace)
        Trace(Format("Send:%d - Read:%d",
                     {static_cast<long long>(sent), static_cast<long long>(read)}));
      same = sent == read;
    }
    if (same) {
      Log("Die Einstellungen wurden übertragen!");
      ReadOut({.quiet = true});
      return done(Transferred{attempt});
    }
    // The comparison above stops at the first difference, as its trace shows; the failure
    // names every cell that differs.
    for (std::size_t n = 0; n < SetupBlockSize; ++n)
      if (setup[n] != lastReadOut.cells[n])
        mismatches.push_back({static_cast<std::uint8_t>(n), setup[n], lastReadOut.cells[n]});
    if (attempt == TransferAttempts)
      last = Fail(Failure::Kind::Mismatch, LogLine::Msg("Fehler beim Übertragen der Einstellungen!"));
    else
      last = Failure{Failure::Kind::Mismatch,
                     LogLine::Msg("Fehler beim Übertragen der Einstellungen!"), false};
  }
  if (last->kind != Failure::Kind::Mismatch) return done(*last);
  for (const CellMismatch& d : mismatches)
    last->detail.push_back(LogLine::Msg("Zelle %d: gesendet %d, zurückgelesen %d",
                                        {static_cast<long long>(d.cell), static_cast<long long>(d.sent),
                                         static_cast<long long>(d.read)}));
  return done(Result<Transferred>(*last, Transferred{TransferAttempts, std::move(mismatches)}));
}

}  // namespace tq58
