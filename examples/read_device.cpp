// Using the TQ58 device library without a window or a command-line parser: connect to a
// device, read it out and print three of its fields. The log goes to the error stream through
// an observer; the result comes back typed.
//
//   read_device [--simulate [--fast]] [PORT_ID]
//
// With --simulate the built-in simulated device stands in for the adapter (--fast: on virtual
// time), otherwise the FTDI adapter with PORT_ID (default 1) is used.

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "tq58/Connection.h"
#include "tq58/Device.h"
#include "tq58/Gettext.h"
#include "tq58/LibFtdiAdapters.h"
#include "tq58/SetupFields.h"
#include "tq58/SimulatedAdapters.h"

namespace {

// Prints every log line of the device, in English.
class PrintLog final : public tq58::DeviceObserver {
 public:
  PrintLog() { english_.UseLanguage("en"); }
  void OnLog(const tq58::LogLine& line) override {
    std::cerr << tq58::Render(line, english_) << '\n';
  }

 private:
  tq58::Catalogue english_;
};

}  // namespace

int main(int argc, char** argv) {
  bool simulate = false, fast = false;
  std::uint32_t portId = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--simulate") {
      simulate = true;
    } else if (arg == "--fast") {
      fast = true;
    } else if (!arg.empty() && arg.find_first_not_of("0123456789") == std::string::npos &&
               arg.size() < 10) {
      portId = static_cast<std::uint32_t>(std::stoul(arg));
    } else {
      std::cerr << "usage: read_device [--simulate [--fast]] [PORT_ID]\n";
      return 2;
    }
  }

  // The clock and the adapters: a real adapter, or the simulated bench.
  std::unique_ptr<tq58::Clock> clock;
  if (simulate && fast)
    clock = std::make_unique<tq58::VirtualClock>();
  else
    clock = std::make_unique<tq58::SteadyClock>();
  std::unique_ptr<tq58::AdapterPorts> adapters;
  if (simulate)
    adapters = tq58::MakeSimulatedAdapters(*clock);
  else
    adapters = tq58::MakeLibFtdiAdapters(*clock);

  tq58::Device device(*adapters, *clock);
  PrintLog log;
  device.Subscribe(log);
  device.SelectPort(portId);

  const tq58::Result<tq58::Connection> connected = tq58::Connect(device);
  if (!connected.ok()) {
    tq58::Catalogue english;
    english.UseLanguage("en");
    std::cerr << "failed (" << tq58::FailureKindName(connected.failure().kind)
              << "): " << tq58::Render(connected.failure().reason, english) << '\n';
    device.ClosePort();
    return 1;
  }
  const tq58::ReadOutData& readOut = *connected->readOut;
  const tq58::SetupField& w1Min = tq58::setupfield::Named("W1Min");
  std::cout << "device ID: " << readOut.deviceId << '\n'
            << "W1Min: " << w1Min.text(tq58::FieldValue(w1Min, readOut.setup)) << '\n'
            << "ADC: " << readOut.live.ADC << '\n';
  device.ClosePort();
  return 0;
}
