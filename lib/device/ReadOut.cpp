#include "tq58/ReadOut.h"

#include <optional>

#include "device/DeviceInternals.h"
#include "tq58/SetupBlock.h"
#include "tq58/SetupFields.h"

namespace tq58 {

Result<ReadOutData> ReadOut(Device& device, ReadOutOptions options) {
  const DeviceInternals internal = Internal(device);
  Link& link = internal.link();
  internal.Begin(Operation::ReadOut);
  internal.EnsureAdapterOpen();
  const int losses = link.Losses();

  std::optional<ReadOutData> data;
  // Why the last attempt failed: no whole reply, or one whose checksum was wrong.
  Failure::Kind why = Failure::Kind::NoAnswer;
  for (int attempt = 1; !data && attempt <= protocol::ReadOut.attempts; ++attempt) {
    internal.Attempt(Operation::ReadOut, attempt);
    const Reply reply = link.Exchange(protocol::ReadOut);
    why = reply.status == Reply::Status::BadCheck ? Failure::Kind::BadChecksum
                                                  : Failure::Kind::NoAnswer;
    if (reply.complete() && link.TraceEnabled()) {
      internal.ClearLog();
      for (int i = 0; i < ReadOutChecksumIndex; ++i)
        internal.Trace(ByteTraceLine(i, reply.bytes[static_cast<std::size_t>(i)]));
    }
    if (reply.ok()) {
      internal.RecordReadOut(reply.bytes.data());
      data = ReadOutData{device.lastReadOut.portId, device.lastReadOut.deviceId,
                         device.lastReadOut.cells, DecodeReadOutReply(reply.bytes.data()),
                         device.lastReadOut.reply};
    }
    if (link.IsOpen()) link.Purge();
  }

  if (!data) {
    std::optional<Failure> failure;
    if (link.Losses() != losses) {
      // Not the device's fault, nor its version's: the adapter went away.
      failure = internal.AdapterLost();
    } else {
      internal.Log(SeparatorLine());
      failure = internal.Fail(why, LogLine::Msg("Keine oder falsche Antwort vom Gerät !!!"));
      internal.Log("Möglicherweise falsche Version");
      internal.Warn();
    }
    device.SetContinuous(false);
    const Result<ReadOutData> result(*failure);
    internal.NotifyObservers([&](DeviceObserver& o) { o.OnReadOut(result, options); });
    internal.End(Operation::ReadOut);
    return result;
  }
  internal.SetVersion(
      VersionInfo{data->live.FwVersion, data->live.DeviceId, data->live.MgrVersion});
  const Result<ReadOutData> result(*data);
  internal.NotifyObservers([&](DeviceObserver& o) { o.OnReadOut(result, options); });
  if (!options.verifyOnly) {
    // The editor shows the block as it came; a switch-on minimum it cannot show is corrected
    // there, and said.
    for (const SetupField& field : SetupFields())
      if (CorrectField(field, FieldValue(field, data->setup)).corrected)
        internal.Log("Einschalt-Mindestwert wurde korrigiert, bitte neu übertragen !");
    if (!device.continuous() && !options.quiet) internal.Log("Gerät wurde ausgelesen!");
  }
  internal.End(Operation::ReadOut);
  return result;
}

}  // namespace tq58
