// doctor.

#include <algorithm>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/Doctor.h"
#include "link/Port.h"

namespace tq58 {

// Shared by the simulated and the real diagnosis. The text lines are printed only without --json,
// but the JSON members are filled in either way.
int DoctorReport(CtlContext& c, const std::vector<std::string>& lines, bool ready) {
  if (!c.options.json)
    for (const std::string& line : lines) c.env.out << line << '\n';
  c.json.Flag("ready", ready);
  c.json.Lines("report", lines);
  if (!ready) c.json.Error("not-ready", "no adapter is ready");
  return ready ? ExitOk : ExitFailed;
}

namespace {

// The simulated bench has no USB to go wrong: an adapter is ready when it opens, which only a
// fault that pulls it out prevents.
int Simulated(CtlContext& c) {
  AdapterPorts& ports = c.device.link().Ports();
  const std::vector<std::uint32_t> portIds = ports.List(OpenAdapterCapacity);
  const int count = static_cast<int>(portIds.size());
  std::vector<std::string> lines;
  // One adapter that opens is enough; others that fail only add their line.
  bool ready = false;
  for (int i = 0; i < count; ++i) {
    const std::uint32_t portId = portIds[static_cast<std::size_t>(i)];
    // With --port the other adapters are skipped entirely and leave no line, which the test for
    // empty lines below relies on.
    if (c.options.port && *c.options.port != portId) continue;
    const std::string name = "adapter " + std::to_string(portId) + " (simulated)";
    if (!ports.Open(portId, AdapterBaudRate)) {  // opened and closed again
      lines.push_back(name + ": it does not open -- fix: start the bench without the fault " +
                      "that pulls it out");
      continue;
    }
    lines.push_back("ready: " + name);
    ready = true;
  }
  if (count == 0)
    lines.emplace_back(
        "no simulated adapter on the bench -- fix: start the bench without the "
        "fault that pulls them out");
  else if (c.options.port && lines.empty()) {
    // "1 and 2", "1, 2 and 3"
    std::string present;
    // The separator goes before each ID: none before the first, " and " before the last, ", "
    // otherwise. With three IDs, i = 1 gives ", " and i = 2 gives " and "; with two, i = 1 is
    // already the last.
    for (std::size_t i = 0; i < portIds.size(); ++i)
      present += (i == 0 ? "" : i + 1 == portIds.size() ? " and " : ", ") +
                 std::to_string(portIds[i]);
    lines.push_back("no adapter with port ID " + std::to_string(*c.options.port) +
                    " on the bench -- fix: the simulated adapters are port IDs " + present);
  }
  return DoctorReport(c, lines, ready);
}

}  // namespace

// The choice between bench and real adapters is made when the command runs, because --simulate is
// not yet parsed at registration.
void AddDoctorCommands(const AddCommand& add, CtlOptions&) {
  add("doctor",
      "why an adapter cannot be used: one line a finding with its fix, then the ready ones "
      "(exit 0 when one is ready, or the one --port names)",
      [](CtlContext& c) { return c.options.simulate ? Simulated(c) : DiagnoseRealAdapters(c); });
}

}  // namespace tq58
