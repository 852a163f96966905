#include "tq58/Identity.h"

#include <optional>

#include "device/DeviceInternals.h"

namespace tq58 {

Question IdTransferQuestion() {
  return Question{Question::Kind::IdTransfer,
                  LogLine::Msg("ACHTUNG:\nSoll die eingetragene ID übertragen werden ?\n"),
                  std::nullopt, std::nullopt};
}

Result<IdWritten> WriteDeviceId(Device& device, std::uint16_t id, Confirmation confirmation) {
  Internal(device).Begin(Operation::IdTransfer);
  const auto done = [&device](Result<IdWritten> result) {
    Internal(device).End(Operation::IdTransfer);
    return result;
  };
  if (confirmation == Confirmation::Ask && !device.Ask(IdTransferQuestion()))
    return done(Failure{Failure::Kind::Refused, LogLine::Msg("abgelehnt"), false});
  if (const Result<Done> kept = Internal(device).BackUpSetup(); !kept) return done(kept.failure());

  const CellValue cells[] = {
      {static_cast<std::uint8_t>(cell::IdHigh), static_cast<std::uint8_t>(id >> 8)},
      {static_cast<std::uint8_t>(cell::IdLow), static_cast<std::uint8_t>(id & 0xFF)}};
  std::optional<Failure::Kind> failed;
  Internal(device).Progress(Operation::IdTransfer, 0, 2);
  for (int n = 0; n < 2; ++n) {
    const Result<CellWritten> written =
        StoreCell(device, cells[n].address, cells[n].value, Verify::ReadBack);
    if (!written && !failed) failed = written.failure().kind;
    Internal(device).Progress(Operation::IdTransfer, n + 1, 2);
  }
  if (failed)
    return done(Internal(device).Fail(
        *failed, LogLine::Msg("Die ID wurde nicht oder falsch übertragen!!!")));
  Internal(device).Log("Die ID wurde richtig übertragen.");
  return done(IdWritten{id});
}

}  // namespace tq58
