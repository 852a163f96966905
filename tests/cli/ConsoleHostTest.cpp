// Confirmations on the command line, and the session the command line and the window share.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <sstream>

#include "cli/ConsoleHost.h"
#include "device/Operations.h"
#include "session/Session.h"
#include "ui/MainWindow.h"

namespace tq58 {
namespace {

// Covers the three ways to an answer. assumeYes wins without any input, a host without a terminal
// says No even when "y" is waiting in the stream, and only an interactive host goes by what it
// reads.
TEST(ConsoleHostTest, ConfirmationsAreAnsweredByYesAskedOnATerminalOrRefused) {
  struct Case {
    bool yes, interactive;
    std::string input;
    bool answer;
  };
  // On a terminal "y" and "Ja" count as Yes. An empty line, the end of the input and "no" all
  // count as No, so a bare Enter never starts a write.
  const Case cases[] = {
      {true, false, "", true},   {false, false, "y\n", false}, {false, true, "y\n", true},
      {false, true, "Ja\n", true}, {false, true, "\n", false},  {false, true, "", false},
      {false, true, "no\n", false},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.input);
    std::ostringstream err;
    ConsoleHost host(in, err, c.interactive, c.yes);
    EXPECT_EQ(host.Confirm("ACHTUNG:\nSollen alle Einstellungen übertragen werden ?\n"), c.answer)
        << c.yes << c.interactive << c.input;
    // The question has to appear whether it is asked or refused, so that a script's error output
    // shows what was turned down.
    if (!c.yes) {
      EXPECT_THAT(err.str(), ::testing::HasSubstr("übertragen werden ?"));
    }
  }
}

// Memory preferences keep these sessions from reading or changing stored settings; the test of the
// preferences themselves overrides that field.
SessionOptions FastBench() {
  SessionOptions options;
  options.simulate = true;
  options.fast = true;
  options.preferences = SessionOptions::Preferences::Memory;
  return options;
}

TEST(ConsoleHostTest, ARefusedTransferTouchesNoDevice) {
  std::istringstream in;
  std::ostringstream err;
  ConsoleHost host(in, err, /*interactive=*/false, /*assumeYes=*/false);
  Session session(FastBench(), host);
  App& app = session.app();
  ASSERT_TRUE(ConnectDevice(app).ok());
  const SimDevice& device = *session.bench()->FindDevice(1);
  // Counted after the connect, whose own frames would otherwise hide whether the refused transfer
  // sent something.
  const std::size_t frames = device.Frames().size();
  // Picks a value that differs from the one just read out, whatever it was: 70 becomes 71,
  // anything else becomes 70. The transfer therefore has a real change to ask about.
  app.form.udW1Max.setPosition(app.form.udW1Max.position() == 70 ? 71 : 70);
  EXPECT_TRUE(TransferSettings(app).refused());
  EXPECT_EQ(device.Frames().size(), frames);
  EXPECT_THAT(err.str(), ::testing::HasSubstr("refused"));

  // The counterpart with assumeYes, in a session and bench of its own. Cell 4 holds W1Max, so 70
  // there proves that the value reached the device.
  ConsoleHost yes(in, err, false, true);
  Session answered(FastBench(), yes);
  ASSERT_TRUE(ConnectDevice(answered.app()).ok());
  answered.app().form.udW1Max.setPosition(70);
  EXPECT_TRUE(TransferSettings(answered.app()).ok());
  EXPECT_EQ(answered.bench()->FindDevice(1)->Cell(4), 70);
}

// A simulated session keeps preferences of its own: closing its window must not leave the
// simulated port and setup for the next start with a real adapter.
TEST(SessionTest, ASimulatedSessionKeepsItsOwnPreferences) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // Must come before the first session, so that the settings files of both sessions land in the
  // temporary folder and not in the user's own.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
  std::istringstream in;
  std::ostringstream err;
  ConsoleHost host(in, err, false, true);
  SessionOptions options = FastBench();
  options.preferences = SessionOptions::Preferences::Platform;
  {
    // The block ends this session before the stored values are looked at, and the port chosen here
    // is what the second session has to find again.
    Session session(options, host);
    App& app = session.app();
    MainFormConstructed(app);
    app.link.SelectPort(2);
    FormClose(app);
  }
  // The file of a real session must not even be created; the chosen port belongs under the
  // separate simulated name.
  EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("Varnelo/TQ58.conf"))));
  QSettings simulated(QStringLiteral("Varnelo"), QStringLiteral("TQ58-Simulated"));
  EXPECT_EQ(simulated.value(QStringLiteral("ComPort")).toInt(), 2);
  {
    Session again(options, host);
    {
      MainFormConstructed(again.app());
      EXPECT_EQ(again.app().link.SelectedPortId(), 2u);
    }
  }
}

}  // namespace
}  // namespace tq58
