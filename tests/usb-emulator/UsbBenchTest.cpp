// tq58ctl, as built and unmodified, on the emulated bus (tq58_usb_bench): what it sees of
// adapters plugged in and pulled out through libusb's hot-plug while it follows the bus or
// watches a device, and what doctor finds in their EEPROMs. The bench plugs and unplugs at
// points the program's own output or its bus scans mark, never after a time.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Subprocess.h"
#include "tq58/PortId.h"

namespace tq58::usbemu {
namespace {

using endtoend::Finished;
using endtoend::RunProgram;

std::string Id(int adapter) {
  return std::to_string(PortIdFromText("TQ58USB" + std::to_string(adapter)));
}

// The bench with its options, then tq58ctl in English with its arguments.
Finished OnBench(std::vector<std::string> bench, const std::vector<std::string>& ctl) {
  bench.insert(bench.end(), {"--", TQ58CTL, "--lang", "en"});
  bench.insert(bench.end(), ctl.begin(), ctl.end());
  return RunProgram(TQ58_USB_BENCH, bench, {});
}

TEST(UsbBench, PortsFollowSeesAdaptersArriveAndLeave) {
  // The search and the start of the following are two scans; what changes after them is news.
  const Finished run = OnBench({"--adapters", "3", "--out", "3", "--step", "scans:2", "--step",
                                "plug:3", "--step", "line", "--step", "unplug:2"},
                               {"ports", "--follow", "--count", "2", "--json"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.OutLines(), (std::vector<std::string>{
                                "{\"event\":\"arrived\",\"portId\":" + Id(3) + "}",
                                "{\"event\":\"left\",\"portId\":" + Id(2) + "}"}));
}

TEST(UsbBench, PortsFollowSeesAnAdapterPulledOutAndPluggedBackIn) {
  const Finished run =
      OnBench({"--step", "scans:2", "--step", "unplug:2", "--step", "plug:2"},
              {"ports", "--follow", "--count", "2", "--json"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.OutLines(), (std::vector<std::string>{
                                "{\"event\":\"left\",\"portId\":" + Id(2) + "}",
                                "{\"event\":\"arrived\",\"portId\":" + Id(2) + "}"}));
}

TEST(UsbBench, WatchEndsWhenItsAdapterIsPulledOut) {
  // After the first read-out's line the watch waits out its interval, following the bus.
  const Finished run = OnBench({"--step", "line", "--step", "unplug:1"},
                               {"--port", Id(1), "watch", "--interval", "5000", "--json"});
  EXPECT_EQ(run.status, 1);
  const std::vector<std::string> lines = run.OutLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.front().find("\"DeviceId\":4660"), std::string::npos) << lines.front();
  EXPECT_EQ(lines.back(), "{\"error\":{\"kind\":\"adapter-lost\",\"reason\":\"Adapter with port ID " +
                             Id(1) + " unplugged\"}}");
}

TEST(UsbBench, DoctorNamesWhatEachAdaptersEepromDoesToTheCbusLines) {
  const Finished run = OnBench({"--adapters", "4", "--eeprom", "2=txden", "--eeprom", "3=blank",
                                "--eeprom", "4=badsum"},
                               {"doctor"});
  const auto has = [&](const std::string& text) {
    return run.out.find(text) != std::string::npos || run.err.find(text) != std::string::npos;
  };
  EXPECT_TRUE(has("ready: adapter " + Id(1) + " (FT232R, USB 1-1): CBUS2 and CBUS3 are GPIO"))
      << run.out << run.err;
  EXPECT_TRUE(has("adapter " + Id(2) + " (FT232R, USB 1-2): CBUS2 is TXDEN in the EEPROM, "
                  "not GPIO (I/O mode)"));
  EXPECT_TRUE(has("adapter " + Id(3) + " (FT232R, USB 1-3): its EEPROM is blank"));
  EXPECT_TRUE(has("adapter " + Id(4) + " (FT232R, USB 1-4): its EEPROM fails its checksum"));
  EXPECT_FALSE(has("Checksum Error"));  // libftdi's own words stay out of the report
}

}  // namespace
}  // namespace tq58::usbemu
