#include "tq58/Ports.h"

#include <cstdint>
#include <string>
#include <vector>

#include "device/DeviceInternals.h"

namespace tq58 {

std::vector<std::uint32_t> SearchPorts(Device& device) {
  const DeviceInternals internal = Internal(device);
  Link& link = internal.link();
  constexpr int PortSearchCapacity = 50;
  internal.Begin(Operation::PortSearch);
  link.Close();
  const std::vector<std::uint32_t> portIds = link.Ports().List(PortSearchCapacity);
  internal.Log("------ Suche Ports ------");
  internal.Log(LogLine::Msg("%d Ports gefunden:", {static_cast<long long>(portIds.size())}));
  for (std::size_t i = 0; i < portIds.size(); ++i)
    internal.Log(LogLine::Msg("%d. port-ID: %lu",
                              {static_cast<long long>(i + 1), static_cast<long long>(portIds[i])}));
  internal.Log(LogLine::Plain(std::string(35, '-')));
  internal.End(Operation::PortSearch);
  return portIds;
}

std::vector<BusEvent> PollBus(Device& device) {
  const DeviceInternals internal = Internal(device);
  Link& link = internal.link();
  const std::vector<BusEvent> events = link.Ports().PollBusEvents();
  for (const BusEvent& e : events)
    internal.Log(LogLine::Msg(e.kind == BusEvent::Kind::Arrived
                                  ? "Adapter mit Port-ID %lu eingesteckt"
                                  : "Adapter mit Port-ID %lu entfernt",
                              {static_cast<long long>(e.portId)}));
  return events;
}

}  // namespace tq58
