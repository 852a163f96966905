// Confirmations on the command line, and the session the command line and the window share.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <sstream>

#include "../support/ScriptedHost.h"
#include "state/MainWindow.h"
#include "state/WindowSession.h"
#include "tq58/Connection.h"
#include "tq58/SetupFields.h"
#include "tq58/Transfer.h"
#include "tq58ctl/Console.h"
#include "tq58ctl/CtlClient.h"

namespace tq58 {
namespace {

// Checks how an answer given at the console decides over a transfer, and where a simulated session
// keeps its preferences. FastBench supplies the options both session tests start from: simulated,
// fast, preferences in memory. The transfer test puts a CtlClient between device and Console
// before it transfers, as the question reaches the console through it. The window test switches to
// platform preferences in a temporary folder and opens two sessions in turn.
TEST(ConsoleTest, ConfirmationsAreAnsweredByYesAskedOnATerminalOrRefused) {
  struct Case {
    bool yes, interactive;
    std::string input;
    bool answer;
  };
  // Yes on the command line needs no input. Without a terminal even a waiting "y" is a No, and on
  // a terminal an empty line or the end of the input is a No, too.
  const Case cases[] = {
      {true, false, "", true},   {false, false, "y\n", false}, {false, true, "y\n", true},
      {false, true, "Ja\n", true}, {false, true, "\n", false},  {false, true, "", false},
      {false, true, "no\n", false},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.input);
    std::ostringstream err;
    Console host(in, err, c.interactive, c.yes);
    EXPECT_EQ(host.Confirm("ACHTUNG:\nSollen alle Einstellungen übertragen werden ?\n"), c.answer)
        << c.yes << c.interactive << c.input;
    if (!c.yes) {
      EXPECT_THAT(err.str(), ::testing::HasSubstr("übertragen werden ?"));
    }
  }
}

SessionOptions FastBench() {
  SessionOptions options;
  options.simulate = true;
  options.fast = true;
  options.preferences = SessionOptions::Preferences::Memory;
  return options;
}

// The transfer through tq58ctl's client: the console's No leaves the device untouched, its Yes
// lets the block go out.
TEST(ConsoleTest, ARefusedTransferTouchesNoDevice) {
  std::istringstream in;
  std::ostringstream err, log;
  Console refusing(in, err, /*interactive=*/false, /*assumeYes=*/false);
  Session session(FastBench());
  {
    const CtlClient client(session.device(), session.catalogue(), refusing, log);
    const Result<Connection> connected = Connect(session.device());
    ASSERT_TRUE(connected.ok());
    const SimDevice& device = *session.bench()->FindDevice(1);
    // Counted after the connect, which exchanges frames itself; from here on a refused transfer
    // must add none.
    const std::size_t frames = device.Frames().size();
    SetupCells planned = connected->readOut->setup;
    // The plan has to differ from the device whatever the cell holds: 70 becomes 71, anything else
    // becomes 70.
    planned[4] = planned[4] == 70 ? 71 : 70;
    EXPECT_TRUE(Transfer(session.device(), planned).refused());
    EXPECT_EQ(device.Frames().size(), frames);
    EXPECT_THAT(err.str(), ::testing::HasSubstr("abgelehnt"));
  }

  Console yes(in, err, false, true);
  Session answered(FastBench());
  const CtlClient client(answered.device(), answered.catalogue(), yes, log);
  const Result<Connection> connected = Connect(answered.device());
  ASSERT_TRUE(connected.ok());
  SetupCells planned = connected->readOut->setup;
  planned[4] = 70;
  EXPECT_TRUE(Transfer(answered.device(), planned).ok());
  EXPECT_EQ(answered.bench()->FindDevice(1)->Cell(4), 70);
}

// A simulated session keeps preferences of its own: closing its window must not leave the
// simulated port and setup for the next start with a real adapter.
TEST(SessionTest, ASimulatedSessionKeepsItsOwnPreferences) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // Affects just the QSettings objects created after it, so it has to come before the first
  // session.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
  test::ScriptedHost host;
  SessionOptions options = FastBench();
  // Replaces the memory store of FastBench, from which the second session could not read the port
  // chosen in the first.
  options.preferences = SessionOptions::Preferences::Platform;
  {
    WindowSession session(options, host);
    App& app = session.app();
    MainFormConstructed(app);
    app.device.SelectPort(2);
    FormClose(app);
  }
  // The file under the plain name belongs to sessions with a real adapter and must not even be
  // created.
  EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("Varnelo/TQ58.conf"))));
  QSettings simulated(QStringLiteral("Varnelo"), QStringLiteral("TQ58-Simulated"));
  EXPECT_EQ(simulated.value(QStringLiteral("ComPort")).toInt(), 2);
  {
    WindowSession again(options, host);
    {
      MainFormConstructed(again.app());
      EXPECT_EQ(again.app().device.SelectedPortId(), 2u);
    }
  }
}

}  // namespace
}  // namespace tq58
