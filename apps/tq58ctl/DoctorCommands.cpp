// doctor.

#include <algorithm>
#include <string>
#include <vector>

#include "tq58ctl/Commands.h"
#include "tq58ctl/Doctor.h"
#include "tq58/Port.h"
#include "tq58/Format.h"

namespace tq58 {

// The JSON object is filled in either mode, while the lines are written out only without --json.
// Error keeps the first failure, so one recorded before this call stays in place of "not-ready".
int DoctorReport(CtlContext& c, const std::vector<std::string>& lines, bool ready) {
  if (!c.options.json)
    for (const std::string& line : lines) c.env.out << line << '\n';
  c.json.Flag("ready", ready);
  c.json.Lines("report", lines);
  if (!ready) c.json.Error("not-ready", c.catalogue.Lookup("kein Adapter ist bereit"));
  return ready ? ExitOk : ExitFailed;
}

namespace {

// The simulated bench has no USB to go wrong: an adapter is ready when it opens, which only a
// fault that pulls it out prevents.
int Simulated(CtlContext& c) {
  AdapterPorts& ports = c.device.ports();
  const std::vector<std::uint32_t> portIds = ports.List(OpenAdapterCapacity);
  const int count = static_cast<int>(portIds.size());
  std::vector<std::string> lines;
  bool ready = false;
  for (int i = 0; i < count; ++i) {
    const std::uint32_t portId = portIds[static_cast<std::size_t>(i)];
    // With --port every other adapter is passed over without a line, so lines stays empty only
    // when the named port is not in the list; the last branch below relies on that.
    if (c.options.port && *c.options.port != portId) continue;
    const std::string name =
        Format(c.catalogue.Lookup("Adapter %lu (simuliert)"), {static_cast<long long>(portId)});
    if (!ports.Open(portId, AdapterBaudRate)) {  // opened and closed again
      lines.push_back(Format(c.catalogue.Lookup("%s: öffnet nicht -- Abhilfe: den Prüfstand "
                                                "ohne den Fehler starten, der ihn abzieht"),
                             {name}));
      continue;
    }
    lines.push_back(Format(c.catalogue.Lookup("bereit: %s"), {name}));
    // One adapter that opens is enough: a later one that does not open adds its line but leaves
    // this set.
    ready = true;
  }
  // The empty bench is tested first, so the branch for an unknown port has at least one port ID to
  // name.
  if (count == 0)
    lines.push_back(c.catalogue.Lookup(
        "kein simulierter Adapter am Prüfstand -- Abhilfe: den Prüfstand ohne den Fehler "
        "starten, der sie abzieht"));
  else if (c.options.port && lines.empty()) {
    // "1 and 2", "1, 2 and 3"
    const std::string lastJoin = " " + c.catalogue.Lookup("und") + " ";
    std::string present;
    // The first ID gets no separator, and that test comes before the one for the last ID, so a
    // single ID 1 gives just "1". With 1, 2 and 3 the loop adds "1", then ", 2", then lastJoin and
    // "3".
    for (std::size_t i = 0; i < portIds.size(); ++i)
      present += (i == 0 ? "" : i + 1 == portIds.size() ? lastJoin : ", ") +
                 std::to_string(portIds[i]);
    lines.push_back(Format(c.catalogue.Lookup("kein Adapter mit Port-ID %lu am Prüfstand -- "
                                              "Abhilfe: die simulierten Adapter haben die "
                                              "Port-IDs %s"),
                           {static_cast<long long>(*c.options.port), present}));
  }
  return DoctorReport(c, lines, ready);
}

}  // namespace

void AddDoctorCommands(const AddCommand& add, CtlOptions&) {
  add("doctor",
      "why an adapter cannot be used: one line a finding with its fix, then the ready ones "
      "(exit 0 when one is ready, or the one --port names)",
      [](CtlContext& c) { return c.options.simulate ? Simulated(c) : DiagnoseRealAdapters(c); });
}

}  // namespace tq58
