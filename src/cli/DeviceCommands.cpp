// ports, connect, read, version, disconnect.

#include <memory>
#include <span>

#include "cli/Commands.h"
#include "cli/ReadReport.h"
#include "device/Operations.h"
#include "ui/MainWindow.h"

namespace tq58 {

namespace {

int Read(CtlContext& c, bool json) {
  const Outcome connected = ConnectDevice(c.app);
  if (connected.ok()) {
    // The connect ends with the read-out, whose reply is the last one kept.
    const ReadReport report{std::span<const std::uint8_t, 32>(c.app.DeviceImage.data(), 32),
                            DecodeReadOutReply(c.app.LastReadOut.reply.data())};
    c.env.out << (json ? ReadReportJson(report) : ReadReportText(report));
  }
  return ExitStatus(connected, c.env);
}

int Version(CtlContext& c) {
  const Outcome connected = ConnectDevice(c.app, {.readAll = false});
  return ExitStatus(connected.ok() ? QueryVersion(c.app) : connected, c.env);
}

}  // namespace

void AddDeviceCommands(const AddCommand& add, CtlOptions& options) {
  add("ports", "the port search: the adapters and their port IDs", [](CtlContext& c) {
    SearchPorts(c.app);
    return ExitOk;
  });
  add("connect", "restart into the configuration mode, connect, version query, read-out",
      [](CtlContext& c) { return ExitStatus(ConnectDevice(c.app), c.env); });
  auto json = std::make_shared<bool>(false);
  add("read", "connect and read out: the setup fields in their units and the live values",
      [json](CtlContext& c) { return Read(c, *json); })
      ->add_flag("--json", *json, "one JSON object of plain numbers (the log goes to stderr)")
      ->each([&options](const std::string&) { options.logToErr = true; });
  add("version", "connect and query the version", Version);
  add("disconnect", "restart the device into its operating mode",
      [](CtlContext& c) { return ExitStatus(DisconnectDevice(c.app), c.env); });
}

}  // namespace tq58
