#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "storage/LogFile.h"
#include "state/Operations.h"
#include "state/SetupEditor.h"
#include "state/Preferences.h"
#include "support/AppFixture.h"
#include "state/MainWindow.h"
#include "tq58/Connection.h"

namespace tq58::test {
namespace {

using ::testing::ElementsAre;

const std::string Sep35(35, '-');

class MainWindowTest : public AppFixture {
 protected:
  MainWindowTest() { WireMainForm(app); }
  MemoryPreferences& Prefs() { return static_cast<MemoryPreferences&>(*app.preferences); }
};

TEST_F(MainWindowTest, SearchWithThreeAdaptersListsAndSelectsTheFirst) {
  ftd.adapters = {{FakeFt232R, 7}, {FakeFtX, 4000000000u}, {FakeFt232R, 12}};
  app.form.gbDongle.setColour(Colour::Lime);
  app.form.bbSearchCom.Click();
  EXPECT_THAT(Log(), ElementsAre("------ Suche Ports ------", "3 Ports gefunden:", "1. port-ID: 7",
                                 "2. port-ID: 4000000000", "3. port-ID: 12", Sep35));
  EXPECT_THAT(app.form.cbCom.items(), ElementsAre("7", "4000000000", "12"));
  EXPECT_EQ(app.form.cbCom.itemIndex(), 0);
  EXPECT_EQ(app.device.SelectedPortId(), 7u);
  EXPECT_TRUE(app.form.bbConnect.enabled());
  EXPECT_EQ(app.form.gbDongle.colour(), Colour::BtnFace);
}

TEST_F(MainWindowTest, SearchWithoutAdaptersDisablesTheDeviceControls) {
  ftd.adapters.clear();
  MainForm& f = app.form;
  for (Control* c : std::initializer_list<Control*>{&f.bbRead, &f.gbGlobal, &f.bbSend, &f.bInfo})
    c->setEnabled(true);
  SearchPorts(app);
  EXPECT_THAT(Log(), ElementsAre("------ Suche Ports ------", "0 Ports gefunden:", Sep35));
  EXPECT_TRUE(f.cbCom.items().empty());
  for (Control* c : std::initializer_list<Control*>{&f.bbRead, &f.gbGlobal, &f.bbSend, &f.bInfo})
    EXPECT_FALSE(c->enabled()) << c->name();
  EXPECT_TRUE(f.bbConnect.enabled());
}

TEST_F(MainWindowTest, SearchWhileConnectedClosesTheAdapterAndKeepsTheControls) {
  ftd.adapters = {{FakeFt232R, 1}};
  app.form.bbRead.setEnabled(true);
  QueryVersion(app.device);  // opens the adapter
  ASSERT_TRUE(app.device.PortOpen());
  SearchPorts(app);
  EXPECT_FALSE(app.device.PortOpen());
  EXPECT_EQ(std::count_if(ftd.calls.begin(), ftd.calls.end(),
                          [](const std::string& c) { return c.rfind("Close@", 0) == 0; }),
            1);
  EXPECT_TRUE(app.form.bbRead.enabled());
}

TEST_F(MainWindowTest, SelectingAnotherPortClosesAndRetargets) {
  ftd.adapters = {{FakeFt232R, 7}, {FakeFt232R, 8}};
  SearchPorts(app);
  QueryVersion(app.device);
  ASSERT_TRUE(app.device.PortOpen());
  app.form.cbCom.UserSelect(1);
  EXPECT_FALSE(app.device.PortOpen());
  EXPECT_EQ(app.device.SelectedPortId(), 8u);
  ftd.calls.clear();
  QueryVersion(app.device);
  EXPECT_THAT(ftd.calls, ::testing::Contains("Open(1)"));
}

TEST_F(MainWindowTest, FirstStartKeepsPortOneSelectedWhateverTheListShows) {
  ftd.adapters = {{FakeFt232R, 55}};
  CreateMainForm(app);
  FormShow(app);
  EXPECT_EQ(app.form.caption(), MainCaption());
  EXPECT_EQ(app.form.caption().rfind("TQ58-Manager V1.32", 0), 0u);
  EXPECT_EQ(app.form.cbCom.selectedText(), "55");
  EXPECT_EQ(app.device.SelectedPortId(), 1u);
  EXPECT_TRUE(app.form.edDAC_Max.digitsOnly);
  EXPECT_TRUE(app.form.edID.digitsOnly);
  EXPECT_EQ(app.form.edPfadID.text(), "ID.txt");
}

TEST_F(MainWindowTest, AfterStartUpTheWindowShowsTheCatalogueTexts) {
  CreateMainForm(app);
  MainForm& f = app.form;
  EXPECT_EQ(f.bbConnect.caption(), "&Connect");
  EXPECT_EQ(f.bbConnect.hint(), "Activate the connection to the device");
  EXPECT_EQ(f.bbUpdate.caption(), "&Update");  // no entry
  EXPECT_EQ(f.gbMinTime.caption(), "Outout");
  EXPECT_EQ(f.edComment.text(), "Default values");
  EXPECT_EQ(f.lblUpdate.caption(), "Do not disconnect the device!");
  EXPECT_THAT(f.cbZyklen.items(),
              ::testing::ElementsAre("Direct", "32ms [2]", "64ms [4]", "128ms [8]", "256ms [16]",
                                     "512ms [32]", "1s [64]"));
  EXPECT_THAT(f.cbOutputNONC.items(), ElementsAre("NO (norm.open)", "NC (Opener)"));
  EXPECT_EQ(f.dlgOpen.filter, "Settings (*.ini)|*.ini|Settings (*.ini)|*.ini");
  EXPECT_EQ(f.dlgOpenHex.filter, "code (*.hex)|*.hex");  // no entry
  // The memory editor is not translated.
  const MemoryForm& e = app.form2;
  EXPECT_EQ(e.caption(), "EEprom");
  EXPECT_EQ(e.gbWrite.caption(), "WriteEEprom");
  EXPECT_EQ(e.GroupBox1.caption(), "ReadEEprom");
  EXPECT_EQ(e.bWrite.caption(), "Write");
  EXPECT_EQ(e.bRead.caption(), "Read");
}

// The language is chosen first as the window is created, so a line the editor logs while it
// shows the stored setup is in the window's language. (With nothing stored, the image's
// switch-on minimum is 0, which the editor corrects and says so.)
TEST_F(MainWindowTest, ALineLoggedWhileTheWindowIsCreatedIsInItsLanguage) {
  // A stored path that happens to read like one of the window's texts.
  Prefs().strings["edPfadID"] = "Fenster 1";
  CreateMainForm(app);
  EXPECT_THAT(Log(), ElementsAre("Switch-on minimum value was corrected, please transfer again!"));
  EXPECT_EQ(app.form.bbConnect.caption(), "&Connect");
  // What the preferences put into the window is shown as stored, not looked up.
  EXPECT_EQ(app.form.edPfadID.text(), "Fenster 1");
}

TEST_F(MainWindowTest, CloseSavesTheEditorThenClosesTheAdapter) {
  ftd.adapters = {{FakeFt232R, 9}};
  SearchPorts(app);
  QueryVersion(app.device);
  app.form.udW2Min.setPosition(33);
  app.form.cbCom.setItemIndex(0);
  FormClose(app);
  EXPECT_EQ(Prefs().integers.at("Setup5"), 33);
  EXPECT_EQ(Prefs().integers.at("ComPort"), 9);
  EXPECT_EQ(Prefs().integers.at("ComPortIndex"), 0);
  EXPECT_FALSE(app.device.PortOpen());
  EXPECT_EQ(ftd.calls.back().rfind("Close@", 0), 0u);

  // The next start restores the adapter used last, whichever entry the list shows.
  VirtualClock clock2;
  FakeAdapters ftd2{clock2};
  ftd2.adapters = {{FakeFt232R, 4}, {FakeFt232R, 9}};
  App next{ftd2, host, clock2};
  next.preferences = std::move(app.preferences);
  WireMainForm(next);
  MainFormConstructed(next);
  FormShow(next);
  EXPECT_EQ(next.form.cbCom.selectedText(), "4");
  EXPECT_EQ(next.device.SelectedPortId(), 9u);
  EXPECT_EQ(next.form.udW2Min.position(), 33);
}

TEST_F(MainWindowTest, DoubleClickClearsTheLogWhateverItsColour) {
  app.Log("a\nb");
  EXPECT_THAT(Log(), ElementsAre("a", "b"));
  app.form.Memo1.setColour(Colour::Yellow);
  app.form.Memo1.onDblClick();
  EXPECT_TRUE(Log().empty());
}

TEST(LogFileTest, AppendsWithTimestampAndRotatesAtTheLimit) {
  const auto dir = std::filesystem::temp_directory_path() / "tq58-logfile-test";
  std::filesystem::remove_all(dir);
  LogFile log(dir / "tq58" / "tq58-manager.log", 64, [] { return std::string("T"); });
  log.Append("first line");
  log.Append("second line");
  std::ifstream in(log.path());
  std::string a, b;
  std::getline(in, a);
  std::getline(in, b);
  EXPECT_EQ(a, "T first line");
  EXPECT_EQ(b, "T second line");
  for (int i = 0; i < 10; ++i) log.Append("filler " + std::to_string(i));
  auto rotated = log.path();
  rotated += ".1";
  EXPECT_TRUE(std::filesystem::exists(rotated));
  EXPECT_LE(std::filesystem::file_size(log.path()), 64u + 20u);
  std::filesystem::remove_all(dir);
}

TEST(LogFileTest, DefaultPathFollowsXdgStateHome) {
  const char* old = std::getenv("XDG_STATE_HOME");
  const std::string saved = old ? old : "";
  setenv("XDG_STATE_HOME", "/tmp/state-x", 1);
  EXPECT_EQ(LogFile::DefaultPath(), std::filesystem::path("/tmp/state-x/tq58/tq58-manager.log"));
  if (old)
    setenv("XDG_STATE_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_STATE_HOME");
}

class PreferencesTest : public MainWindowTest {};

TEST_F(PreferencesTest, StoredValuesAreAppliedAndMissingOnesDefaulted) {
  Prefs().integers = {{"ComPort", 77},   {"Warning", 0},    {"Admin", 1},       {"Setup5", 300},
                      {"Startwert", 20}, {"Zielwert", 800}, {"ComPortIndex", 3}};
  app.DeviceImage[6] = 9;
  LoadPreferences(app);
  EXPECT_EQ(app.device.SelectedPortId(), 77u);
  EXPECT_FALSE(app.WarningsEnabled);
  EXPECT_TRUE(app.AdminMode);
  for (Control* c : std::initializer_list<Control*>{&app.form.gbSetupWindows, &app.form.bInfo,
                                                    &app.form.gbID, &app.form.lblTypID})
    EXPECT_TRUE(c->visible()) << c->name();
  EXPECT_EQ(app.DeviceImage[5], 44);  // 300 cut to its low byte
  EXPECT_EQ(app.DeviceImage[6], 9);   // missing: kept
  EXPECT_EQ(app.form.edStartwert.text(), PulseWidthText(20));
  EXPECT_EQ(app.form.udZielwert.position(), 800);
  EXPECT_EQ(app.form.edPfadID.text(), "ID.txt");
  EXPECT_EQ(app.form.cbCom.itemIndex(), -1);  // the stored index is not applied
}

}  // namespace
}  // namespace tq58::test
