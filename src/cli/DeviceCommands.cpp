// ports, connect, read, version, disconnect.

#include <cjson/cJSON.h>

#include <memory>
#include <span>

#include "cli/Commands.h"
#include "cli/CtlClient.h"
#include "cli/ReadReport.h"

namespace tq58 {

namespace {

// The span points into readOut.setup without copying it, so the read-out has to stay alive while
// the span is in use; both callers keep it in their `connected`.
ReadReport ReportOf(const ReadOutData& readOut) {
  return ReadReport{std::span<const std::uint8_t, 32>(readOut.setup), readOut.live};
}

// Returns a new cJSON tree that nothing owns yet; the callers pass it straight on to c.json.
cJSON* VersionObject(const VersionInfo& v) {
  cJSON* o = cJSON_CreateObject();
  cJSON_AddNumberToObject(o, "firmware", v.firmware);
  cJSON_AddNumberToObject(o, "deviceId", v.deviceId);
  cJSON_AddNumberToObject(o, "required", v.required);
  cJSON_AddBoolToObject(o, "compatible", v.compatible());
  return o;
}

int Ports(CtlContext& c) {
  // Never used by name, but its lifetime matters: it takes over log and questions here and gives
  // them back to the window when the command returns.
  const CtlClient client(c.app, c.log);
  cJSON* ports = cJSON_AddArrayToObject(c.json.root(), "ports");
  // A search that finds nothing leaves an empty array and still ends with ExitOk. The 32-bit IDs
  // fit exactly into cJSON's doubles.
  for (const std::uint32_t id : c.app.device.SearchPorts())
    cJSON_AddItemToArray(ports, cJSON_CreateNumber(id));
  return ExitOk;
}

int Connect(CtlContext& c) {
  const CtlClient client(c.app, c.log);
  const Result<Connection> connected = c.app.device.Connect();
  if (connected.ok()) {
    c.json.Number("deviceId", connected->deviceId);
    // Version and read-out may each be absent after a successful connect; the key is then left
    // out.
    if (connected->version) c.json.Object("version", VersionObject(*connected->version));
    if (connected->readOut) c.json.Object("readOut", ReadReportObject(ReportOf(*connected->readOut)));
  }
  return ExitStatus(connected, c);
}

int Read(CtlContext& c) {
  const CtlClient client(c.app, c.log);
  const Result<Connection> connected = c.app.device.Connect();
  // The connect ends with the read-out.
  if (connected.ok() && connected->readOut) {
    const ReadReport report = ReportOf(*connected->readOut);
    if (c.options.json)
      c.json.Adopt(ReadReportObject(report));
    else
      c.env.out << ReadReportText(report);
  }
  // A connect that succeeded without a read-out prints no report, and the status still follows the
  // connect alone.
  return ExitStatus(connected, c);
}

int Version(CtlContext& c) {
  const CtlClient client(c.app, c.log);
  // The version is asked for explicitly below, so the connect skips the full read-out. If it
  // fails, its own failure sets the status and no query is sent.
  const Result<Connection> connected = c.app.device.Connect({.readAll = false});
  if (!connected.ok()) return ExitStatus(connected, c);
  const Result<VersionInfo> version = c.app.device.QueryVersion();
  if (version.ok()) c.json.Adopt(VersionObject(version.value()));
  return ExitStatus(version, c);
}

int Disconnect(CtlContext& c) {
  const CtlClient client(c.app, c.log);
  const Result<Done> disconnected = c.app.device.Disconnect();
  // Written on failure too, so the JSON then holds false instead of lacking the key.
  c.json.Flag("disconnected", disconnected.ok());
  return ExitStatus(disconnected, c);
}

}  // namespace

void AddDeviceCommands(const AddCommand& add, CtlOptions&) {
  add("ports", "the port search: the adapters and their port IDs", Ports);
  add("connect", "restart into the configuration mode, connect, version query, read-out",
      Connect);
  add("read", "connect and read out: the setup fields in their units and the live values "
              "(--json: one object of plain numbers)",
      Read);
  add("version", "connect and query the version", Version);
  add("disconnect", "restart the device into its operating mode", Disconnect);
}

}  // namespace tq58
