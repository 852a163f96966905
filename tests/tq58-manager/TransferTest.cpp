/*
 * Exercises sending the edited settings to a device: the cells are written, read back and
 * compared, repeated up to three times on a mismatch, and after success read once more to refresh
 * the editor. The fixture first fills the editor from a canned read-out and changes one value, so
 * a test starts with something to transfer. Tests that need a working device then construct a
 * simulated one, which takes over answering the fake adapter; without it nothing replies. Results
 * are judged by the frames written, the log lines and the controls.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "state/Operations.h"
#include "state/SetupEditor.h"
#include "support/AppFixture.h"

namespace tq58::test {
namespace {

using ::testing::ElementsAre;

// A device that stores cell writes and reports its cells in the read-out, optionally with
// one cell that keeps another value for a number of read-backs.
class CellDevice {
 public:
  // Starts with the cells of a default reply. The installed handler captures this, so the object
  // must stay alive and in place for as long as frames are written.
  explicit CellDevice(FakeAdapters& ftd) {
    ReplyBuilder r;
    std::copy(r.b.begin(), r.b.begin() + 32, cells.begin());
    ftd.respond = [this](const Bytes& w) { return Answer(w); };
  }
  std::array<std::uint8_t, 32> cells{};
  int stuckCell = -1;
  // Replaces the cell only in the reply; the stored cell keeps what was written, so the write
  // itself succeeds and just the comparison fails.
  std::uint8_t stuckValue = 0;
  // The default far outlasts the three attempts, so a stuck cell stays wrong for a whole transfer
  // unless a test lowers this.
  int stuckReadBacks = 1000;
  int cellWrites = 0;
  std::vector<int> order;

 private:
  // A three-byte frame whose second byte is below 32 is a cell write with the value first: 55, 4
  // stores 55 in cell 4. The read-out frame gets its echo followed by the reply; other frames get
  // the echo alone.
  Bytes Answer(const Bytes& w) {
    Bytes out = w;  // echo
    if (w.size() != 3) return out;
    if (w[1] < 32) {
      ++cellWrites;
      order.push_back(w[1]);
      cells[w[1]] = w[0];
    } else if (w == ReadOutFrame) {
      ReplyBuilder r;
      std::copy(cells.begin(), cells.end(), r.b.begin());
      // The countdown runs only while a cell is stuck, one step per read-out.
      if (stuckCell >= 0 && stuckReadBacks-- > 0)
        r.b[static_cast<std::size_t>(stuckCell)] = stuckValue;
      const Bytes reply = r.Good();
      out.insert(out.end(), reply.begin(), reply.end());
    }
    return out;
  }
};

class TransferTest : public AppFixture {
 protected:
  void SetUp() override {
    // The editor shows what a read-out brought, then the user changes a window.
    ftd.replies.clear();
    ftd.respond = nullptr;
    // Cell 13 has no control in the editor, so 0x77 can reach the device later only by being
    // carried along from this read-out.
    ftd.replies = {ReplyBuilder().Cell(13, 0x77).Good()};
    app.QuietReadOut = true;
    bbReadClick(app);
    // Drops the frames of this first read-out, so that counts in the tests cover the transfer
    // alone.
    ftd.writes.clear();
    app.form.gbSetupWindows.setEnabled(true);
    app.form.udW1Max.setPosition(55);
  }
  int ReadOuts() const { return ftd.CountWrites(ReadOutFrame); }
};

TEST_F(TransferTest, AnsweringNoSendsNothing) {
  app.Log("kept");
  app.form.Memo1.setColour(Colour::Yellow);
  host.answers = {false};
  EXPECT_TRUE(TransferSettings(app).refused());
  EXPECT_THAT(host.confirmations,
              ElementsAre("ACHTUNG:\nSollen alle Einstellungen übertragen werden ?\n"));
  EXPECT_TRUE(ftd.writes.empty());
  EXPECT_THAT(Log(), ElementsAre("kept"));
  // Refusing leaves the log's text alone but still resets its colour.
  EXPECT_EQ(app.form.Memo1.colour(), Colour::Window);
}

TEST_F(TransferTest, VerifiedTransfer) {
  CellDevice device(ftd);
  // When each frame went out, to see the device's time to settle before the read-back.
  std::vector<std::pair<Bytes, Millis>> sent;
  // The capture copies the device's handler before the assignment replaces it, so the wrapper
  // records the time and then forwards to the device.
  ftd.respond = [&, answer = ftd.respond](const Bytes& w) {
    sent.emplace_back(w, clock.Now());
    return answer(w);
  };
  app.WarningsEnabled = false;
  EXPECT_TRUE(TransferSettings(app).ok());
  ASSERT_GE(sent.size(), 33u);
  EXPECT_EQ(sent[31].first[1], 31);
  EXPECT_EQ(sent[32].first, ReadOutFrame);
  // Milliseconds on the virtual clock between the last cell write and the read-back.
  EXPECT_EQ(sent[32].second - sent[31].second, 450);
  EXPECT_TRUE(host.confirmations.empty());
  EXPECT_EQ(device.cellWrites, 32);
  std::vector<int> ascending(32);
  for (int i = 0; i < 32; ++i) ascending[static_cast<std::size_t>(i)] = i;
  EXPECT_EQ(device.order, ascending);
  EXPECT_EQ(ReadOuts(), 2);  // verification and refresh
  EXPECT_THAT(Log(), ElementsAre("Übertrage die Einstellungen...", "Prüfe die Übertragung...",
                                 "Die Einstellungen wurden übertragen!"));
  EXPECT_EQ(device.cells[4], 55);
  EXPECT_EQ(device.cells[13], 0x77);  // carried through from the read-out
  EXPECT_FALSE(app.form.pbAktiv.visible());
  EXPECT_EQ(app.form.pbAktiv.position(), 31);
  EXPECT_TRUE(app.form.bbSend.enabled());
}

TEST_F(TransferTest, PersistentMismatchGivesUpAfterThreeAttempts) {
  CellDevice device(ftd);
  device.stuckCell = 7;
  device.stuckValue = 0xEE;
  const Outcome outcome = TransferSettings(app);
  EXPECT_TRUE(outcome.failed());
  EXPECT_EQ(outcome.reason(), "Fehler beim Übertragen der Einstellungen!");
  // Three attempts of 32 cells, each followed by one read-back.
  EXPECT_EQ(device.cellWrites, 96);
  EXPECT_EQ(ReadOuts(), 3);  // no refresh
  EXPECT_THAT(Log(), ElementsAre("Übertrage die Einstellungen...", "Prüfe die Übertragung...",
                                 "Fehler beim Übertragen der Einstellungen!"));
  EXPECT_EQ(app.form.udW1Max.position(), 55);  // the user's values stay
  EXPECT_TRUE(app.form.bbSend.enabled());
}

TEST_F(TransferTest, MismatchThenMatch) {
  CellDevice device(ftd);
  device.stuckCell = 4;
  device.stuckValue = 1;
  device.stuckReadBacks = 1;
  bbSendClick(app);
  // The first read-back shows 1 instead of 55, so the 32 cells go out twice; two read-backs and
  // the refresh make three read-outs.
  EXPECT_EQ(device.cellWrites, 64);
  EXPECT_EQ(ReadOuts(), 3);
  EXPECT_EQ(Log().back(), "Die Einstellungen wurden übertragen!");
  EXPECT_EQ(device.cells[4], 55);
}

std::vector<std::string> SendLines(const std::vector<std::string>& log) {
  std::vector<std::string> out;
  for (const auto& l : log)
    if (l.rfind("Send:", 0) == 0) out.push_back(l);
  return out;
}

TEST_F(TransferTest, TraceShowsThirtyTwoEqualPairsWhenVerified) {
  CellDevice device(ftd);
  app.device.SetTraceEnabled(true);
  app.WarningsEnabled = false;
  // The refresh read-out dumps its own bytes; look at the log as it stands when it starts.
  std::vector<std::string> beforeRefresh;
  int readOuts = 0;
  // The hook's second call marks the start of the refresh, after the verification has been logged.
  host.onProcessMessages = [&] {
    if (++readOuts == 2) beforeRefresh = Log();
  };
  bbSendClick(app);
  const auto lines = SendLines(beforeRefresh);
  ASSERT_EQ(lines.size(), 32u);
  EXPECT_EQ(lines[4], "Send:55 - Read:55");
  for (const auto& l : lines) {
    const auto dash = l.find(" - Read:");
    // Both markers are cut off by length: in "Send:55 - Read:55" the dash part starts at 7, giving
    // two characters from 5 and the rest from 15.
    EXPECT_EQ(l.substr(5, dash - 5), l.substr(dash + 8)) << l;
  }
  EXPECT_EQ(beforeRefresh.back(), "Die Einstellungen wurden übertragen!");
}

TEST_F(TransferTest, MismatchAtCellSevenTracesEightLines) {
  CellDevice device(ftd);
  app.device.SetTraceEnabled(true);
  app.WarningsEnabled = false;
  device.stuckCell = 7;
  device.stuckValue = 0xEE;
  const Outcome outcome = TransferSettings(app);
  EXPECT_TRUE(outcome.failed());
  EXPECT_EQ(outcome.reason(), "Fehler beim Übertragen der Einstellungen!");
  const auto log = Log();
  const auto lines = SendLines(log);
  // Comparing stops at the first difference, so cells 0 to 7 are listed, and the log ends up with
  // one attempt's pairs rather than 24. The last pair shows 0xEE as 238.
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines.back(), "Send:70 - Read:238");
  EXPECT_EQ(log.back(), "Fehler beim Übertragen der Einstellungen!");
}

TEST_F(TransferTest, SilentDeviceFailsEachReadBack) {
  app.WarningsEnabled = false;
  bbSendClick(app);
  EXPECT_EQ(ReadOuts(), 9);  // three read-outs of three attempts
  const auto log = Log();
  EXPECT_EQ(log.front(), "Übertrage die Einstellungen...");
  EXPECT_EQ(log.back(), "Fehler beim Auslesen der Einstellungen!");
  // One beep per failed attempt, not per read-out.
  EXPECT_EQ(host.beeps.size(), 3u);
  EXPECT_TRUE(app.form.bbSend.enabled());
  EXPECT_FALSE(app.form.pbAktiv.visible());
}

TEST_F(TransferTest, NoAdapterReportsThreeReadBackFailuresWithoutSending) {
  ftd.adapters.clear();
  // Closes the port used in SetUp, so the transfer has to look for an adapter again and finds
  // none.
  app.device.ClosePort();
  app.WarningsEnabled = false;
  bbSendClick(app);
  EXPECT_TRUE(ftd.writes.empty());
  EXPECT_THAT(Log(), ElementsAre("Kein Adapter mit Port-ID 1 gefunden, bitte Ports suchen !",
                                 "Fehler beim Auslesen der Einstellungen!",
                                 "Fehler beim Auslesen der Einstellungen!",
                                 "Fehler beim Auslesen der Einstellungen!"));
}

TEST_F(TransferTest, ZeroSwitchOnMinimumComesBackCorrected) {
  CellDevice device(ftd);
  app.WarningsEnabled = false;
  app.form.udRefStartMin.setPosition(0);
  bbSendClick(app);
  // Zero is sent and verified as it stands. The refresh then reads it back, and the editor shows
  // 400 and asks for another transfer; the device keeps 0 until that happens.
  EXPECT_EQ(device.cells[19], 0);
  EXPECT_EQ(device.cells[20], 0);
  EXPECT_EQ(Log().back(), "Einschalt-Mindestwert wurde korrigiert, bitte neu übertragen !");
  EXPECT_EQ(app.form.udRefStartMin.position(), 400);
}

}  // namespace
}  // namespace tq58::test
