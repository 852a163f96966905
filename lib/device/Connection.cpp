#include "tq58/Connection.h"

#include <optional>

#include "device/DeviceInternals.h"
#include "tq58/ReadOut.h"
#include "tq58/SetupBlock.h"

namespace tq58 {

namespace {

long long Major(std::uint8_t v) {
  return v / 10;
}
long long Minor(std::uint8_t v) {
  return v % 10;
}

}  // namespace

Result<Connection> Connect(Device& device, ConnectOptions options) {
  const DeviceInternals internal = Internal(device);
  Link& link = internal.link();
  internal.Begin(Operation::Connect);
  internal.SetConnectedId(std::nullopt);
  const auto done = [internal](Result<Connection> result) {
    internal.End(Operation::Connect);
    return result;
  };
  if (!internal.HoldInReset()) return done(internal.NoAdapter());
  link.Restart(protocol::IntoConfiguration);
  link.Purge();
  internal.Lock(false);
  link.Pause(protocol::ConnectPause);

  const Reply reply = link.Exchange(protocol::Connect);
  if (reply.status == Reply::Status::Lost) return done(internal.AdapterLost());
  if (!reply.complete())
    return done(internal.Fail(Failure::Kind::NoAnswer, LogLine::Msg("NICHT verbunden(1) !")));
  if (link.TraceEnabled()) {
    internal.ClearLog();
    for (int i = 0; i < 4; ++i)
      internal.Trace(ByteTraceLine(i, reply.bytes[static_cast<std::size_t>(i)]));
  }
  if (!reply.ok())
    return done(internal.Fail(reply.status == Reply::Status::BadCheck ? Failure::Kind::WrongAnswer
                                                                      : Failure::Kind::NoAnswer,
                              LogLine::Msg("NICHT verbunden(2) !")));
  Connection connection;
  connection.deviceId = BigEndian16(reply.bytes.data() + 1);
  internal.SetConnectedId(connection.deviceId);
  internal.Log(
      LogLine::Msg("Mit Gerät verbunden. ID: %d", {static_cast<long long>(connection.deviceId)}));
  link.Pause(protocol::Connect.settle);
  if (!options.readAll) return done(connection);

  // Whatever the version query finds, the connect goes on.
  if (const Result<VersionInfo> version = QueryVersion(device))
    connection.version = version.value();
  Result<ReadOutData> readOut = ReadOut(device, {.quiet = true});
  // The device ID and the version stay known when the read-out fails.
  if (!readOut) return done(Result<Connection>(readOut.failure(), connection));
  connection.readOut = readOut.value();
  return done(connection);
}

Result<Done> Disconnect(Device& device) {
  const DeviceInternals internal = Internal(device);
  Link& link = internal.link();
  internal.Begin(Operation::Disconnect);
  const auto done = [internal](Result<Done> result) {
    internal.End(Operation::Disconnect);
    return result;
  };
  if (!internal.HoldInReset()) return done(internal.NoAdapter());
  // CBUS3 stays low: the device starts in its operating mode. Nothing answers a disconnect, so
  // the adapter taking the line changes is all there is to go by: one pulled out meanwhile has
  // restarted nothing.
  if (!link.Restart(protocol::IntoOperation)) {
    internal.Lock(false);
    return done(internal.Fail(Failure::Kind::AdapterLost,
                              LogLine::Msg("Gerät NICHT getrennt, Adapter nicht erreichbar !")));
  }
  internal.Log("Verbindung getrennt, Gerät im Betriebsmodus !");
  internal.Lock(false);
  return done(Done{});
}

// --- Version

Result<VersionInfo> QueryVersion(Device& device) {
  const DeviceInternals internal = Internal(device);
  Link& link = internal.link();
  internal.Begin(Operation::Version);
  const auto done = [internal](Result<VersionInfo> result) {
    internal.NotifyObservers([&](DeviceObserver& o) { o.OnVersion(result); });
    internal.End(Operation::Version);
    return result;
  };
  if (!internal.EnsureAdapterOpen()) return done(internal.NoAdapter());

  const Reply reply = link.Exchange(protocol::Version);
  const std::uint8_t* r = reply.bytes.data();
  std::optional<Failure> failure;
  VersionInfo info;
  if (reply.status == Reply::Status::Lost) {
    failure = internal.AdapterLost();
  } else if (!reply.complete()) {
    internal.Log(SeparatorLine());
    failure = internal.Fail(Failure::Kind::NoAnswer,
                            LogLine::Msg("Keine oder falsche Antwort vom Gerät !!!"));
  } else if (!reply.ok()) {
    internal.Log(SeparatorLine());
    failure = internal.Fail(Failure::Kind::BadChecksum,
                            LogLine::Msg("FEHLER IN DER DATENÜBERTRAGUNG !!!"));
    internal.Warn();
  } else {
    if (link.TraceEnabled())
      for (int i = 0; i < 4; ++i) internal.Trace(ByteTraceLine(i, r[i]));
    info = VersionInfo{r[0], BigEndian16(r + 1), r[3]};
    internal.SetVersion(info);
    internal.Log(LogLine::Msg("Gerät V%d.%d", {Major(info.firmware), Minor(info.firmware)}));
    if (info.compatible())
      internal.Log(LogLine::Msg("Manager-Software V%d.%dx ist kompatibel", {1LL, 3LL}));
    else
      internal.Log(LogLine::Msg("Falsche Manager-Software Version, benötige V%d.%dx !!!",
                                {Major(info.required), Minor(info.required)}));
  }
  if (link.IsOpen()) link.Purge();
  if (failure) return done(*failure);
  return done(info);
}

}  // namespace tq58
