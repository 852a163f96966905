// A technician's session against the simulated device, through the real operations and the
// simulated adapters, on the virtual clock, in the window's English.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "state/Operations.h"
#include "adapters/sim/SimBench.h"
#include "support/ScriptedHost.h"
#include "state/MainWindow.h"
#include "tq58/Connection.h"

namespace tq58::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;

class SimulatedSessionTest : public ::testing::Test {
 protected:
  SimulatedSessionTest() {
    WireMainForm(app);
    CreateMainForm(app);
    FormShow(app);
    app.form.Memo1.Clear();
  }
  SimDevice& Device() { return *bench->FindDevice(app.device.SelectedPortId()); }
  std::vector<std::string> Log() const { return app.form.Memo1.lines(); }

  VirtualClock clock;
  std::unique_ptr<SimBench> bench = MakeSimulatedBench(clock);
  ScriptedHost host;
  App app{*bench, host, clock};
};

TEST_F(SimulatedSessionTest, ConnectReadEditTransferLiveDisconnect) {
  MainForm& f = app.form;
  ASSERT_EQ(app.device.SelectedPortId(), 1u);

  const Millis t0 = clock.Now();
  f.bbConnect.Click();
  const Millis connectTime = clock.Now() - t0;
  const std::string idLine = "Connected with device. ID: " + std::to_string(Device().Id());
  EXPECT_THAT(Log(), ElementsAre(idLine, "Device V1.3", "Manager software V1.3x is compatible"));
  EXPECT_GT(connectTime, 800);   // the restart alone takes 800 ms of pauses
  EXPECT_LT(connectTime, 2500);  // no read runs into its time-out
  EXPECT_TRUE(f.bbSend.enabled());
  EXPECT_EQ(f.lblWVer.caption(), "V1.3x");
  EXPECT_EQ(f.edID.text(), std::to_string(Device().Id()));
  EXPECT_EQ(f.udW1Max.position(), Device().Cell(4));

  f.bbRead.Click();
  EXPECT_EQ(Log().back(), "Device data are read correctly!");
  EXPECT_EQ(f.edComment.text(), "Read out values No.1");

  // The technician changes window 1's upper bound and transfers.
  const int newMax = Device().Cell(4) == 90 ? 91 : 90;
  f.edW1Max.UserTyped(std::to_string(newMax));
  f.bbSend.Click();
  EXPECT_EQ(host.confirmations.size(), 1u);
  EXPECT_THAT(Log(), ElementsAre("Transferring the settings...", "Checking the transfer...",
                                 "The settings were transferred!"));
  EXPECT_EQ(Device().Cell(4), newMax);
  f.bbRead.Click();
  EXPECT_EQ(f.udW1Max.position(), newMax);

  // Live values come from the device, tick after tick.
  f.sbAbfrage.Toggle();
  std::vector<std::string> adc;
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(f.Timer1.enabled());
    clock.Sleep(f.Timer1.interval());
    f.Timer1.onTimer();
    adc.push_back(f.lblADC.caption());
  }
  EXPECT_TRUE(app.ReadOutOk);
  EXPECT_EQ(adc.front().rfind("ADC:", 0), 0u);
  // The device measures with a little noise: the live value moves between read-outs.
  EXPECT_NE(std::count(adc.begin(), adc.end(), adc.front()), 5) << adc.front();
  f.sbAbfrage.Toggle();
  EXPECT_TRUE(f.bbConnect.enabled());
  EXPECT_FALSE(f.Timer1.enabled());

  f.bbDisconnect.Click();
  EXPECT_EQ(Log().back(), "Connection separately, device in the operating mode!");
  EXPECT_EQ(Device().Mode(), SimMode::Operating);
  EXPECT_FALSE(f.bbRead.enabled());

  // In its operating mode the device answers nothing.
  app.form.bbReadVersion.setEnabled(true);
  QueryVersion(app.device);
  EXPECT_THAT(Log(), Contains("No or wrong answer of the device !!! "));
}

TEST_F(SimulatedSessionTest, SecondAdapterHasItsOwnDevice) {
  app.form.cbCom.UserSelect(1);
  EXPECT_EQ(app.device.SelectedPortId(), 2u);
  ConnectDevice(app);
  EXPECT_EQ(Log().front(), "Connected with device. ID: " + std::to_string(Device().Id()));
  EXPECT_EQ(bench->FindDevice(1)->Mode(), SimMode::Operating);
}

}  // namespace
}  // namespace tq58::test
