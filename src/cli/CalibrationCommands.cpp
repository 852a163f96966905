// calibrate, adjust.

#include <memory>

#include "calibration/Calibration.h"
#include "cli/Commands.h"
#include "device/Operations.h"

namespace tq58 {

namespace {

// Calibrations run on a connected device: the connect restarts it into its configuration mode.
template <typename Run>
int Connected(CtlContext& c, Run run) {
  const Outcome connected = ConnectDevice(c.app);
  return ExitStatus(connected.ok() ? run() : connected, c);
}

}  // namespace

void AddCalibrationCommands(const AddCommand& add, CtlOptions&) {
  auto name = std::make_shared<std::string>();
  std::vector<std::string> names;
  for (const CalibrationCommand& command : CalibrationCommands()) names.push_back(command.name);
  add("calibrate", "connect and run one of the device's calibration functions",
      [name](CtlContext& c) {
        const CalibrationCommand& command = *FindCalibrationCommand(*name);
        // Asked before the connect, so that a refusal leaves the device as it was.
        if (!ConfirmCalibration(c.app, command)) return ExitStatus(Outcome::Refused(), c);
        return Connected(c, [&] { return RunCalibrationCommand(c.app, command, true); });
      })
      ->add_option("FUNCTION", *name, "W1, W2, W3 (windows), DAC_MIN, DAC_MAX or REF (reference)")
      ->required()
      ->check(CLI::IsMember(names));

  auto start = std::make_shared<int>(0);
  auto target = std::make_shared<int>(0);
  CLI::App* adjust = add(
      "adjust", "connect and raise the pulse width from START until the measurement reaches TARGET",
      [start, target](CtlContext& c) {
        return Connected(c, [&] { return RunAutoAdjustment(c.app, *start, *target); });
      });
  adjust->add_option("START", *start, "the first pulse-width step, 0 to 34")
      ->required()
      ->check(CLI::Range(0, 34));
  adjust->add_option("TARGET", *target, "the ADC value to reach, 0 to 1023")
      ->required()
      ->check(CLI::Range(0, 1023));
}

}  // namespace tq58
