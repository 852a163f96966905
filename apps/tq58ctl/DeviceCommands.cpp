// ports, connect, read, version, disconnect.

#include <cjson/cJSON.h>

#include <memory>
#include <span>

#include "tq58/Connection.h"
#include "tq58/Ports.h"
#include "tq58ctl/Commands.h"
#include "tq58ctl/CtlClient.h"
#include "tq58ctl/Interrupt.h"
#include "tq58ctl/ReadReport.h"

namespace tq58 {

namespace {

// The span refers to readOut's 32 bytes instead of copying them; the callers pass a read-out that
// outlives their use of the report.
ReadReport ReportOf(const ReadOutData& readOut) {
  return ReadReport{std::span<const std::uint8_t, 32>(readOut.setup), readOut.live};
}

cJSON* VersionObject(const VersionInfo& v) {
  cJSON* o = cJSON_CreateObject();
  cJSON_AddNumberToObject(o, "firmware", v.firmware);
  cJSON_AddNumberToObject(o, "deviceId", v.deviceId);
  cJSON_AddNumberToObject(o, "required", v.required);
  cJSON_AddBoolToObject(o, "compatible", v.compatible());
  return o;
}

struct PortsOptions {
  bool follow = false;
  long long count = 0;  // with follow: arrivals and departures to wait for; 0: until Ctrl-C
};

// After the list, with follow: a line for each adapter that arrives or leaves (with --json one
// object a line), until the count or Ctrl-C.
int Ports(CtlContext& c, const PortsOptions& o) {
  // Never used by name, yet needed: its constructor subscribes to the device's log and takes over
  // its questions, and its destructor undoes both. It has to exist before the first device call
  // and outlast the last.
  const CtlClient client(c.device, c.catalogue, c.console, c.log);
  Device& device = c.device;
  const std::vector<std::uint32_t> found = SearchPorts(device);
  if (!o.follow) {
    cJSON* ports = cJSON_AddArrayToObject(c.json.root(), "ports");
    for (const std::uint32_t id : found) cJSON_AddItemToArray(ports, cJSON_CreateNumber(id));
    return ExitOk;
  }
  const InterruptScope interrupt;
  // Run then prints no closing object; only an error still follows, as one more line.
  c.json.SetStreamed();
  // What the search found is known; only what changes after it is followed.
  device.ports().PollBusEvents();
  constexpr Millis Step = 100;
  long long seen = 0;
  Clock& clock = device.clock();
  while (!Interrupted() && (o.count == 0 || seen < o.count)) {
    // The count is tested between polls, not within one: with a count of 2 and three events in one
    // poll, all three are handled and seen ends at 3.
    for (const BusEvent& e : PollBus(device)) {
      ++seen;
      if (c.options.json) {
        JsonOut line;
        line.Text("event", e.kind == BusEvent::Kind::Arrived ? "arrived" : "left");
        line.Number("portId", e.portId);
        // Written straight to the output, not gathered in c.json, and flushed, so that a reader on
        // a pipe gets each object as it happens.
        c.env.out << line.PrintLine() << std::flush;
      }
    }
    // Tested again so that reaching the count ends the loop without another wait.
    if (o.count == 0 || seen < o.count) device.ports().AwaitBus(clock, Step);
  }
  // Ctrl-C is a normal end of following, with the same status as reaching the count.
  return ExitOk;
}

int Connect(CtlContext& c) {
  const CtlClient client(c.device, c.catalogue, c.console, c.log);
  // The library's overload for a Device, not a recursion: this function takes a CtlContext.
  const Result<Connection> connected = Connect(c.device);
  // A failed connect says what it found before it failed, as its log does.
  if (const Connection* found = connected.learned()) {
    c.json.Number("deviceId", found->deviceId);
    // Version and read-out appear only as far as the connect came: one that failed between them
    // gives deviceId and version without readOut.
    if (found->version) c.json.Object("version", VersionObject(*found->version));
    if (found->readOut) c.json.Object("readOut", ReadReportObject(ReportOf(*found->readOut)));
  }
  return ExitStatus(connected, c);
}

int Read(CtlContext& c) {
  const CtlClient client(c.device, c.catalogue, c.console, c.log);
  const Result<Connection> connected = Connect(c.device);
  // The connect ends with the read-out.
  if (connected.ok() && connected->readOut) {
    const ReadReport report = ReportOf(*connected->readOut);
    // Adopted without a member name, whereas connect puts the same report under "readOut".
    if (c.options.json)
      c.json.Adopt(ReadReportObject(report));
    else
      c.env.out << ReadReportText(report, c.catalogue);
  }
  return ExitStatus(connected, c);
}

int Version(CtlContext& c) {
  const CtlClient client(c.device, c.catalogue, c.console, c.log);
  const Result<Connection> connected = Connect(c.device, {.readAll = false});
  if (!connected.ok()) return ExitStatus(connected, c);
  const Result<VersionInfo> version = QueryVersion(c.device);
  if (version.ok()) c.json.Adopt(VersionObject(version.value()));
  return ExitStatus(version, c);
}

int Disconnect(CtlContext& c) {
  const CtlClient client(c.device, c.catalogue, c.console, c.log);
  const Result<Done> disconnected = Disconnect(c.device);
  // Set on failure too, so the object then holds false beside the error that ExitStatus adds.
  c.json.Flag("disconnected", disconnected.ok());
  return ExitStatus(disconnected, c);
}

}  // namespace

void AddDeviceCommands(const AddCommand& add, CtlOptions&) {
  // Shared because parsing and the command's run come after this function has returned: the
  // options write into the struct, and the captured pointer keeps it alive.
  auto ports = std::make_shared<PortsOptions>();
  CLI::App* portsCommand =
      add("ports", "the port search: the adapters and their port IDs",
          [ports](CtlContext& c) { return Ports(c, *ports); });
  portsCommand->add_flag("--follow", ports->follow,
                         "then a line for each adapter plugged in or out, until Ctrl-C");
  // The range starts at 1, so the endless run (0) comes only from leaving the option out.
  portsCommand
      ->add_option("--count", ports->count, "with --follow: stop after N adapters came or went")
      ->type_name("N")
      ->check(CLI::Range(1LL, 1'000'000LL));
  // A lambda, because Connect also names the library's function and an overloaded name cannot be
  // turned into a Command; Read and Version can be passed as they are.
  add("connect", "restart into the configuration mode, connect, version query, read-out",
      [](CtlContext& c) { return Connect(c); });
  add("read", "connect and read out: the setup fields in their units and the live values "
              "(--json: one object of plain numbers)",
      Read);
  add("version", "connect and query the version", Version);
  add("disconnect", "restart the device into its operating mode",
      [](CtlContext& c) { return Disconnect(c); });
}

}  // namespace tq58
