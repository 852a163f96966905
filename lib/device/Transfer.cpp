#include "tq58/Transfer.h"

#include <optional>
#include <utility>
#include <vector>

#include "device/DeviceInternals.h"
#include "tq58/ReadOut.h"
#include "tq58/SetupBlock.h"

namespace tq58 {

namespace {

constexpr int TransferAttempts = 3;

}  // namespace

Question TransferQuestion() {
  return Question{Question::Kind::Transfer,
                  LogLine::Msg("ACHTUNG:\nSollen alle Einstellungen übertragen werden ?\n"),
                  std::nullopt, std::nullopt};
}

Result<Transferred> Transfer(Device& device, const SetupCells& setup) {
  const DeviceInternals internal = Internal(device);
  Link& link = internal.link();
  internal.Begin(Operation::Transfer);
  const auto done = [internal](Result<Transferred> result) {
    internal.End(Operation::Transfer);
    return result;
  };
  Question question = TransferQuestion();
  question.change =
      Question::SetupChange{device.ReadOutOfSelectedDevice(), device.lastReadOut.cells, setup};
  if (!device.Ask(question))
    return done(Failure{Failure::Kind::Refused, LogLine::Msg("abgelehnt"), false});
  internal.EnsureAdapterOpen();
  const int losses = link.Losses();

  bool backedUp = false;
  std::optional<Failure> last;
  // The cells the last attempt's read-back found different.
  std::vector<CellMismatch> mismatches;
  for (int attempt = 1; attempt <= TransferAttempts; ++attempt) {
    // An adapter gone under the transfer takes the rest with it: no attempt can reach the
    // device, and the read-back did not fail, it never happened.
    if (link.Losses() != losses) return done(internal.AdapterLost());
    mismatches.clear();
    if (!link.IsOpen()) {
      last = internal.Fail(Failure::Kind::ReadBackFailed,
                           LogLine::Msg("Fehler beim Auslesen der Einstellungen!"));
      continue;
    }
    internal.ClearLog();
    internal.Log("Übertrage die Einstellungen...");
    internal.Attempt(Operation::Transfer, attempt);
    // The backup is made once, in the first attempt that sends, after the log is cleared so
    // that its line stays in sight.
    if (!backedUp) {
      const Result<Done> kept = internal.BackUpSetup();
      if (!kept) return done(kept.failure());  // nothing was sent, and nothing will be
      backedUp = true;
    }
    internal.Progress(Operation::Transfer, 0, SetupBlockSize);
    for (int n = 0; n < SetupBlockSize; ++n) {
      link.WriteCell(static_cast<std::uint8_t>(n), setup[static_cast<std::size_t>(n)]);
      internal.Progress(Operation::Transfer, n + 1, SetupBlockSize);
    }
    if (link.Losses() != losses) return done(internal.AdapterLost());
    link.Pause(protocol::SetupStoreTime);
    internal.Log("Prüfe die Übertragung...");
    const Result<ReadOutData> verified = ReadOut(device, {.quiet = true, .verifyOnly = true});
    if (!verified && verified.failure().kind == Failure::Kind::AdapterLost)
      return done(verified.failure());
    if (!verified) {
      last = internal.Fail(Failure::Kind::ReadBackFailed,
                           LogLine::Msg("Fehler beim Auslesen der Einstellungen!"));
      continue;
    }
    const bool trace = link.TraceEnabled();
    if (trace) internal.ClearLog();
    bool same = true;
    for (std::size_t n = 0; same && n < SetupBlockSize; ++n) {
      const std::uint8_t sent = setup[n], read = device.lastReadOut.cells[n];
      if (trace)
        internal.Trace(Format("Send:%d - Read:%d",
                              {static_cast<long long>(sent), static_cast<long long>(read)}));
      same = sent == read;
    }
    if (same) {
      internal.Log("Die Einstellungen wurden übertragen!");
      ReadOut(device, {.quiet = true});
      return done(Transferred{attempt});
    }
    // The comparison above stops at the first difference, as its trace shows; the failure
    // names every cell that differs.
    for (std::size_t n = 0; n < SetupBlockSize; ++n)
      if (setup[n] != device.lastReadOut.cells[n])
        mismatches.push_back({static_cast<std::uint8_t>(n), setup[n], device.lastReadOut.cells[n]});
    if (attempt == TransferAttempts)
      last = internal.Fail(Failure::Kind::Mismatch,
                           LogLine::Msg("Fehler beim Übertragen der Einstellungen!"));
    else
      last = Failure{Failure::Kind::Mismatch,
                     LogLine::Msg("Fehler beim Übertragen der Einstellungen!"), false};
  }
  if (last->kind != Failure::Kind::Mismatch) return done(*last);
  for (const CellMismatch& d : mismatches)
    last->detail.push_back(
        LogLine::Msg("Zelle %d: gesendet %d, zurückgelesen %d",
                     {static_cast<long long>(d.cell), static_cast<long long>(d.sent),
                      static_cast<long long>(d.read)}));
  return done(Result<Transferred>(*last, Transferred{TransferAttempts, std::move(mismatches)}));
}

}  // namespace tq58
