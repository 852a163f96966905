#include "tq58/Cells.h"

#include <string>

#include "device/DeviceInternals.h"

namespace tq58 {

namespace {


// Why a cell read gave no valid answer.
Failure::Kind KindOf(const Reply& reply) {
  switch (reply.status) {
    case Reply::Status::NoAdapter:
    case Reply::Status::Lost:
      return Failure::Kind::AdapterLost;
    case Reply::Status::BadCheck:
      return Failure::Kind::BadChecksum;
    case Reply::Status::Short:
    case Reply::Status::Ok:
      break;
  }
  return Failure::Kind::NoAnswer;
}

// The frame on the open adapter (a closed one sends nothing), then, with read-back, the cell
// after its store time.
Result<CellWritten> Send(Device& device, std::uint8_t address, std::uint8_t value, Verify verify) {
  Link& link = Internal(device).link();
  link.WriteCell(address, value);
  if (verify == Verify::None) {
    // The cell is not read back, but an adapter that failed the frame has not sent it.
    if (!link.IsOpen())
      return Failure{Failure::Kind::AdapterLost,
                     LogLine::Msg("Der Adapter mit Port-ID %lu ging beim Schreiben verloren",
                                  {static_cast<long long>(device.SelectedPortId())}),
                     false};
    return CellWritten{address, value, false};
  }
  if (link.TraceEnabled()) Internal(device).Trace(CellTraceLine(address, value));
  link.Pause(protocol::CellStoreTime);
  const Reply read = link.Exchange(protocol::CellRead, address);
  if (!read.ok())
    return Failure{KindOf(read),
                   LogLine::Msg("Zelle %d gab beim Zurücklesen keine gültige Antwort",
                                {static_cast<long long>(address)}),
                   false};
  const std::uint8_t held = read.bytes[0];
  if (link.TraceEnabled()) Internal(device).Trace(CellTraceLine(address, held));
  if (held != value)
    return Failure{Failure::Kind::Mismatch,
                   LogLine::Msg("Zelle %d liest sich als %d zurück, nicht als %d",
                                {static_cast<long long>(address), static_cast<long long>(held),
                                 static_cast<long long>(value)}),
                   false};
  return CellWritten{address, value, true};
}

}  // namespace

Question CellWriteQuestion() {
  return Question{Question::Kind::CellWrite,
                  LogLine::Msg("ACHTUNG:\nSoll das EEprom an der angegebenen Adresse "
                               "überschrieben werden?\n"),
                  std::nullopt, std::nullopt};
}

Result<CellsRead> ReadCells(Device& device, std::uint8_t first, std::uint8_t last) {
  Internal(device).Begin(Operation::CellRead);
  const auto done = [&device](Result<CellsRead> result) {
    Internal(device).End(Operation::CellRead);
    return result;
  };
  if (!Internal(device).EnsureAdapterOpen()) return done(Internal(device).NoAdapter());
  const int total = first > last ? 0 : last - first + 1;
  Internal(device).Progress(Operation::CellRead, 0, total);
  Internal(device).ClearLog();
  CellsRead read;
  for (int n = 0; n < total; ++n) {
    const auto address = static_cast<std::uint8_t>(first + n);
    const Reply reply = Internal(device).link().Exchange(protocol::CellRead, address);
    if (reply.ok()) {
      read.cells.push_back({address, reply.bytes[0]});
      Internal(device).Log(LogLine::Plain(CellTraceLine(address, reply.bytes[0])));
    } else {
      read.silent.push_back(address);
    }
    Internal(device).Progress(Operation::CellRead, n + 1, total);
  }
  return done(read);
}

Result<UpdateCount> ReadUpdateCounter(Device& device) {
  Internal(device).Begin(Operation::Counter);
  const auto done = [&device](Result<UpdateCount> result) {
    Internal(device).End(Operation::Counter);
    return result;
  };
  if (!Internal(device).EnsureAdapterOpen()) return done(Internal(device).NoAdapter());
  Internal(device).Progress(Operation::Counter, 0, 1);
  Internal(device).ClearLog();
  const Reply reply = Internal(device).link().Exchange(protocol::CellRead, UpdateCounterAddress);
  Internal(device).Progress(Operation::Counter, 1, 1);
  if (!reply.ok())
    return done(Failure{KindOf(reply),
                        LogLine::Msg("Das Gerät gab keine gültige Antwort für seinen Updatezähler"),
                        false});
  const UpdateCount counter{reply.bytes[0]};
  Internal(device).Log(LogLine::Msg("Anzahl Update: %d", {static_cast<long long>(counter.count)}));
  return done(counter);
}

Result<CellWritten> WriteCell(Device& device, std::uint8_t address, std::uint8_t value,
                              Verify verify, Confirmation confirmation) {
  Internal(device).Begin(Operation::CellWrite);
  const auto done = [&device](Result<CellWritten> result) {
    Internal(device).End(Operation::CellWrite);
    return result;
  };
  if (confirmation == Confirmation::Ask && !device.Ask(CellWriteQuestion()))
    return done(Failure{Failure::Kind::Refused, LogLine::Msg("abgelehnt"), false});
  if (!Internal(device).EnsureAdapterOpen()) return done(Internal(device).NoAdapter());
  if (const Result<Done> kept = Internal(device).BackUpSetup(); !kept) return done(kept.failure());
  Internal(device).Progress(Operation::CellWrite, 0, 1);
  const Result<CellWritten> written = Send(device, address, value, verify);
  Internal(device).Progress(Operation::CellWrite, 1, 1);
  return done(written);
}

Result<CellWritten> StoreCell(Device& device, std::uint8_t address, std::uint8_t value,
                              Verify verify) {
  if (!Internal(device).EnsureAdapterOpen()) return Internal(device).NoAdapter();
  return Send(device, address, value, verify);
}

}  // namespace tq58
