// The window's bus watch over the real backend: adapters pulled out and plugged in on the
// emulated bus, heard through libusb's hot-plug, shown in the window's log and port list.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "HotplugWaiter.h"
#include "UsbEmulator.h"
#include "tq58/PortId.h"
#include "adapters/libftdi/LibFtdi.h"
#include "adapters/libftdi/LibUsbBackend.h"
#include "support/ScriptedHost.h"
#include "state/BusWatch.h"
#include "state/MainWindow.h"

namespace tq58::usbemu {
namespace {

using ::testing::ElementsAre;

ChipConfig Chip(const std::string& serial) {
  ChipConfig config;
  config.serial = serial;
  return config;
}

std::string Id(const char* serial) {
  return std::to_string(PortIdFromText(serial));
}

// The window as the program shows it on two adapters: the port search run.
struct UsbWindow : public ::testing::Test {
  UsbWindow() {
    usb.Add(Chip("FIRST"));
    usb.Add(Chip("SECOND"));
    WireMainForm(app);
    CreateMainForm(app);
    FormShow(app);
    app.form.Memo1.Clear();
  }
  // The bus timer's ticks, and libusb's time between them, until the log has the line.
  bool TickUntilLogged(const std::string& line) {
    for (int i = 0; i < 100; ++i) {
      watch.Tick();
      const std::vector<std::string>& lines = app.form.Memo1.lines();
      if (std::find(lines.begin(), lines.end(), line) != lines.end()) return true;
      waiter.WaitABit();
    }
    return false;
  }

  UsbEmulator usb;
  HotplugWaiter waiter;
  LibFtdi ftd{usb.Clock(), MakeLibUsbBackend(), nullptr};
  test::ScriptedHost host;
  App app{ftd, host, usb.Clock()};
  MainForm& f = app.form;
  BusWatch watch{app};
};

TEST_F(UsbWindow, ShowsTheConnectedAdapterGoingAndAnotherComing) {
  ASSERT_THAT(f.cbCom.items(), ElementsAre(Id("FIRST"), Id("SECOND")));
  f.cbCom.UserSelect(0);  // the port chosen as a user does
  f.bbConnect.Click();
  ASSERT_TRUE(app.device.PortOpen()) << ::testing::PrintToString(f.Memo1.lines());
  watch.Tick();
  f.Memo1.Clear();

  usb.Unplug(0);
  ASSERT_TRUE(TickUntilLogged("Adapter with port ID " + Id("FIRST") + " unplugged"));
  EXPECT_THAT(f.cbCom.items(), ElementsAre(Id("SECOND")));
  EXPECT_EQ(f.cbCom.colour(), Colour::Red);
  EXPECT_FALSE(app.device.PortOpen());

  usb.Add(Chip("THIRD"));
  ASSERT_TRUE(TickUntilLogged("Adapter with port ID " + Id("THIRD") + " plugged in"));
  EXPECT_THAT(f.cbCom.items(), ElementsAre(Id("SECOND"), Id("THIRD")));
  usb.Plug(0);
  ASSERT_TRUE(TickUntilLogged("Adapter with port ID " + Id("FIRST") + " plugged in"));
  EXPECT_NE(f.cbCom.colour(), Colour::Red);
}

}  // namespace
}  // namespace tq58::usbemu
