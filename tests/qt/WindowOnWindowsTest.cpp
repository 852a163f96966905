// The window as it runs on Windows: over the adapters of the vendor's D2XX library (here the
// stand-in ftd2xx.dll, loaded by its path as the program loads the library by its name), and
// with its preferences in the registry, where tq58ctl.exe finds them.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleFactory>
#include <QTest>
#include <string>

#include "endtoend/Subprocess.h"
#include "state/App.h"
#include "adapters/d2xx/D2xxLoader.h"
#include "storage/windows/RegistryPreferences.h"
#include "qt/TForm1.h"
#include "state/WindowSession.h"

namespace tq58 {
namespace {

// Answers every question Yes, as a technician who goes ahead.
class GoingAheadHost final : public Host {
 public:
  std::vector<std::string> questions, errors;

  using Host::Confirm;
  bool Confirm(const std::string& text, const std::string&) override {
    questions.push_back(text);
    return true;
  }
  void Inform(const std::string& text) override { questions.push_back(text); }
  void ShowError(const std::string& text) override { errors.push_back(text); }
  std::optional<std::string> OpenFileDialog(const FileDialog&) override { return std::nullopt; }
  std::optional<std::string> SaveFileDialog(const FileDialog&) override { return std::nullopt; }
  void MessageBeep(unsigned) override {}
  void ProcessMessages() override { QCoreApplication::processEvents(); }
};

std::wstring Wide(const char* text) { return QString::fromUtf8(text).toStdWString(); }

// An item of a list chosen as the user chooses it.
void Choose(QComboBox* list, int index) {
  list->setCurrentIndex(index);
  emit list->activated(index);
}

void Click(FormView& view, Control& button) {
  auto* widget = qobject_cast<QPushButton*>(view.WidgetOf(button));
  ASSERT_NE(widget, nullptr) << button.name();
  ASSERT_TRUE(widget->isEnabled()) << button.name();
  QTest::mouseClick(widget, Qt::LeftButton);
}

// Connect, Read and Übertragen pressed in the window, through the D2XX backend to a device
// behind the stand-in: a value changed in the editor is in the device when it is read again.
TEST(WindowOnWindowsTest, ConnectsReadsOutAndTransfersThroughTheD2xxLibrary) {
  const D2xxLibrary library = LoadD2xxLibrary(Wide(TQ58_STANDIN_DLL).c_str());
  ASSERT_TRUE(library.api.has_value()) << D2xxLibraryProblem(library);
  // The program's clock, as with real adapters: the stand-in's devices answer in their time.
  SteadyClock clock;
  D2xxAdapters adapters(clock, library, nullptr);
  GoingAheadHost host;
  App app(adapters, host, clock);
  TForm1 window(app);
  window.show();
  FormView& view = window.view();
  MainForm& f = app.form;
  auto* ports = qobject_cast<QComboBox*>(view.WidgetOf(f.cbCom));
  ASSERT_NE(ports, nullptr);
  ASSERT_EQ(ports->count(), 2);  // the stand-in's two adapters
  Choose(ports, 1);
  EXPECT_EQ(app.device.SelectedPortId(), ports->itemText(1).toUInt());

  Click(view, f.bbConnect);
  ASSERT_TRUE(host.errors.empty()) << host.errors.front();
  EXPECT_TRUE(view.WidgetOf(f.bbDisconnect)->isEnabled()) << f.Memo1.Text();
  EXPECT_NE(qobject_cast<QLabel*>(view.WidgetOf(f.lblVersion))->text(), "V?.?");
  const int before = app.DeviceImage[4];
  EXPECT_EQ(f.edW1Max.text(), std::to_string(before));

  // Another upper bound of window 1 in the editor, transferred.
  const int changed = before < f.udW1Max.max() ? before + 1 : before - 1;
  auto* edit = qobject_cast<QLineEdit*>(view.WidgetOf(f.edW1Max));
  ASSERT_NE(edit, nullptr);
  edit->selectAll();
  QTest::keyClicks(edit, QString::number(changed));
  QTest::keyClick(edit, Qt::Key_Tab);
  ASSERT_EQ(f.udW1Max.position(), changed);
  Click(view, f.bbSend);
  ASSERT_TRUE(host.errors.empty()) << host.errors.front();
  EXPECT_NE(f.Memo1.Text().find("The settings were transferred!"), std::string::npos)
      << f.Memo1.Text();

  // Read back from the device.
  app.DeviceImage[4] = 0;
  Click(view, f.bbRead);
  ASSERT_TRUE(host.errors.empty()) << host.errors.front();
  EXPECT_EQ(app.DeviceImage[4], changed);
  EXPECT_EQ(edit->text(), QString::number(changed));
  Click(view, f.bbDisconnect);
}

// Whether tq58ctl.exe, on three simulated adapters, addresses the one with this port ID when
// no --port is given (the port chosen by its stored preference): that device is silent, and
// the connect fails with status 1; another answers (status 0).
bool Tq58ctlAddresses(int portId) {
  const endtoend::Finished run = endtoend::RunProgram(
      TQ58_CTL, {"--simulate=3", "--fast", "--fault", "silent@" + std::to_string(portId), "connect"},
      {});
  EXPECT_EQ(run.startError, "");
  return run.status == 1;
}

// The registry key of simulated sessions as a test found it, put back when it ends.
class KeptPreferences {
 public:
  KeptPreferences() : port_(store_.ReadInteger("ComPort")) {}
  ~KeptPreferences() { store_.WriteInteger("ComPort", port_.value_or(1)); }
  RegistryPreferences& store() { return store_; }

 private:
  RegistryPreferences store_{SimulatedPreferencesKey};
  std::optional<std::int32_t> port_;
};

// Both ways: the port stored where tq58ctl.exe reads it is the one the window starts on, and
// the port the window keeps when it closes is the one tq58ctl.exe then addresses.
TEST(WindowOnWindowsTest, TheWindowAndTq58ctlShareTheirPreferences) {
  KeptPreferences kept;
  ASSERT_TRUE(kept.store().OpenFailure().empty()) << kept.store().OpenFailure();
  kept.store().WriteInteger("ComPort", 3);
  kept.store().Flush();
  EXPECT_TRUE(Tq58ctlAddresses(3));

  SessionOptions options;
  options.simulate = true;
  options.simulatedAdapters = 3;
  options.fast = true;
  GoingAheadHost host;
  {
    WindowSession session(options, host);
    TForm1 window(session.app());
    window.show();
    EXPECT_EQ(session.app().device.SelectedPortId(), 3u);
    auto* ports = qobject_cast<QComboBox*>(window.view().WidgetOf(session.app().form.cbCom));
    ASSERT_NE(ports, nullptr);
    const int second = ports->findText(QStringLiteral("2"));
    ASSERT_GE(second, 0);
    ASSERT_NE(ports->currentIndex(), second);
    Choose(ports, second);
    EXPECT_EQ(session.app().device.SelectedPortId(), 2u);
    window.close();  // the window keeps its preferences
  }
  EXPECT_TRUE(host.errors.empty()) << host.errors.front();
  EXPECT_EQ(kept.store().ReadInteger("ComPort"), 2);
  EXPECT_TRUE(Tq58ctlAddresses(2));
  EXPECT_FALSE(Tq58ctlAddresses(3));
}

// The style Windows users know is there to be had: the windowsvista style's plugin beside
// Qt's DLLs, as in the download.
TEST(WindowOnWindowsTest, TheWindowsStyleIsThere) {
  EXPECT_TRUE(QStyleFactory::keys().contains(QStringLiteral("windowsvista"), Qt::CaseInsensitive))
      << QStyleFactory::keys().join(QStringLiteral(", ")).toStdString();
}

}  // namespace
}  // namespace tq58
