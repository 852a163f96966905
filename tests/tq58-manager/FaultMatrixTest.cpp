// Every operation of the window under every way the device fails: it says nothing, it answers
// short, its checksum is wrong, it acknowledges wrongly, a cell does not take a write, the cable
// is pulled in the middle, the bootloader answers 0xFF for ever. The operations run as the
// technician runs them, by the window's controls (WireMainForm, a host that answers Yes), against
// the simulated bench on the virtual clock. Each cell of the table asks the same of the tool:
// the operation ends within its time-outs, its failure line is in the log and no line claims
// what did not happen, and the window is usable again.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tq58/Port.h"
#include "tq58/Format.h"
#include "adapters/sim/SimBench.h"
#include "adapters/sim/SimFaultOptions.h"
#include "support/HexFiles.h"
#include "support/ScriptedHost.h"
#include "state/MainWindow.h"

namespace tq58::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// One read that waits in vain.
constexpr Millis Timeout = 1500;
// A frame of three bytes on the 2400-baud line, 10 bits a character: 12.5 ms.
constexpr Millis Frame = 13;
// The rest of an operation's line time (a read-out's 56-byte reply alone takes 233 ms) and the
// close of an adapter that was pulled out, with room.
constexpr Millis Line = 1000;
// A read-out at its worst: three attempts, each a frame whose echo and reply never come.
constexpr Millis ReadOutWorst = 3 * (Frame + 2 * Timeout);
// The longest settling pause of the adjustment ("1s [64]").
constexpr Millis Settling = 1020;

// The bench's port, watched: a port whose read or line change has failed (its adapter is
// gone) must be closed and forgotten there and then, not talked to again; a call on it after
// that is noted.
class WatchedPort final : public OpenPort {
 public:
  WatchedPort(std::unique_ptr<OpenPort> inner, std::vector<std::string>& misuse, int number)
      : inner_(std::move(inner)), misuse_(misuse), number_(number) {}

  int Write(const std::uint8_t* bytes, int count) override {
    Use("Write");
    return inner_->Write(bytes, count);
  }
  int Read(std::uint8_t* buffer, int count) override {
    Use("Read");
    const int received = inner_->Read(buffer, count);
    failed_ = failed_ || received < 0;
    return received;
  }
  void Purge() override {
    Use("Purge");
    inner_->Purge();
  }
  std::optional<std::uint32_t> Unsent() override {
    Use("Unsent");
    return inner_->Unsent();
  }
  bool DriveCbus(std::uint8_t change) override {
    Use("DriveCbus");
    const bool driven = inner_->DriveCbus(change);
    failed_ = failed_ || !driven;
    return driven;
  }

 private:
  void Use(const char* name) {
    if (failed_)
      misuse_.push_back(std::string(name) + " on the failed port " + std::to_string(number_));
  }

  std::unique_ptr<OpenPort> inner_;
  std::vector<std::string>& misuse_;
  int number_;
  bool failed_ = false;
};

class PortWatch final : public AdapterPorts {
 public:
  explicit PortWatch(AdapterPorts& inner) : inner_(inner) {}

  std::vector<std::string> misuse;

  std::vector<std::uint32_t> List(int max) override { return inner_.List(max); }
  std::unique_ptr<OpenPort> Open(std::uint32_t portId, int baudRate) override {
    std::unique_ptr<OpenPort> port = inner_.Open(portId, baudRate);
    if (!port) return nullptr;
    return std::make_unique<WatchedPort>(std::move(port), misuse, ++opened_);
  }
  std::string LastOpenHint() const override { return inner_.LastOpenHint(); }

 private:
  AdapterPorts& inner_;
  int opened_ = 0;
};

// The window's session against the simulated bench, as the program starts it with the
// administrator's controls shown (the ID group and Info).
struct Window {
  Window() {
    auto stored = std::make_unique<MemoryPreferences>();
    stored->integers["Admin"] = 1;
    app.preferences = std::move(stored);
    WireMainForm(app);
    CreateMainForm(app);
    FormShow(app);
  }
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  MainForm& f() { return app.form; }
  std::vector<std::string> Log() const { return app.form.Memo1.lines(); }
  void Apply(const std::string& text) {
    std::string error;
    const std::optional<SimFault> fault = ParseSimFault(text, error);
    ASSERT_TRUE(fault) << error;
    ApplySimFaults(*bench, {*fault});
  }

  VirtualClock clock;
  std::unique_ptr<SimBench> bench = MakeSimulatedBench(clock);
  PortWatch watch{*bench};
  ScriptedHost host;
  App app{watch, host, clock};
  TempDir files;
};

// The translation of a log line as the window shows it; a format counts up to its first field,
// a text of several lines by its first.
std::string Shown(const App& app, const char* msgid) {
  const std::string text = app._(msgid);
  return text.substr(0, text.find_first_of("%\n"));
}

bool Logged(const Window& w, const std::string& shown) {
  const auto lines = w.Log();
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.rfind(shown, 0) == 0; });
}

// Usable again: enabled, the buttons an operation hides are back, the log in its colour, the
// memory editor's buttons enabled. The progress bar shows only where blocks went out: a
// bootloader fault leaves it standing red at its block.
void ExpectWindowUsable(const App& app) {
  const MainForm& f = app.form;
  EXPECT_TRUE(f.enabled());
  for (const Control* c : {&f.bbAbgleich1, &f.bbAbgleich2, &f.bbAbgleich3, &f.bbDAC_Min,
                           &f.bbDAC_Max, &f.bbAbgleichRef, &f.bbUpdate})
    EXPECT_TRUE(c->visible()) << c->name();
  EXPECT_FALSE(f.lblUpdate.visible());
  EXPECT_EQ(f.Memo1.colour(), Colour::Window);
  if (f.pbAktiv.visible()) {
    EXPECT_EQ(f.pbAktiv.barColour(), Colour::Red);
  }
  EXPECT_TRUE(app.form2.bWrite.enabled());
  EXPECT_TRUE(app.form2.bRead.enabled());
}

struct Operation {
  const char* name;
  // The control that starts it, usable again afterwards.
  std::function<Button&(App&)> control;
  // Lines that say the operation did what it was asked; none may appear under a fault. An
  // operation without any logs nothing at all, done or not.
  std::vector<const char*> claims;
  // Its worst case in virtual time: every read it makes waiting out its time-out.
  Millis within;
  // Connected first, by the window's own connect against the healthy device.
  bool connected = true;
  // What the technician sets up before the click (no device involved).
  std::function<void(Window&)> prepare = [](Window&) {};
  // When a click is not all: Live's tick.
  std::function<void(Window&)> run = nullptr;
};

const std::vector<const char*> ReadOutClaims{"Gerät wurde ausgelesen!"};

const Operation ConnectOp{
    .name = "connect",
    .control = [](App& app) -> Button& { return app.form.bbConnect; },
    .claims = {"Mit Gerät verbunden. ID: %d"},
    // the restart's pauses, then the connect frame's echo and reply
    .within = 800 + Frame + 2 * Timeout + Line,
    .connected = false,
};

const Operation DisconnectOp{
    .name = "disconnect",
    .control = [](App& app) -> Button& { return app.form.bbDisconnect; },
    .claims = {"Verbindung getrennt, Gerät im Betriebsmodus !"},
    // the restart's pause and the close of an adapter pulled out; no frame
    .within = 500 + Line,
};

const Operation VersionOp{
    .name = "version",
    .control = [](App& app) -> Button& { return app.form.bbReadVersion; },
    .claims = {"Gerät V%d.%d", "Manager-Software V%d.%dx ist kompatibel"},
    .within = Frame + 2 * Timeout + Line,
};

const Operation ReadOutOp{
    .name = "read-out",
    .control = [](App& app) -> Button& { return app.form.bbRead; },
    .claims = ReadOutClaims,
    .within = ReadOutWorst + Line,
};

// Pressing Live, then the timer's first tick; a failed read-out lets the button up.
const Operation LiveOp{
    .name = "live",
    .control = [](App& app) -> Button& { return app.form.sbAbfrage; },
    .claims = ReadOutClaims,
    .within = 500 + ReadOutWorst + Line,
    .run =
        [](Window& w) {
          MainForm& f = w.f();
          f.sbAbfrage.Toggle();
          ASSERT_TRUE(f.Timer1.enabled());
          w.clock.Sleep(f.Timer1.interval());
          f.Timer1.onTimer();
        },
};

const Operation TransferOp{
    .name = "transfer",
    .control = [](App& app) -> Button& { return app.form.bbSend; },
    .claims = {"Die Einstellungen wurden übertragen!"},
    // three attempts: 32 frames and their echoes, the pause, the verifying read-out
    .within = 3 * (32 * (Frame + Timeout) + 450 + ReadOutWorst) + Line,
};

// A calibration's frame, its echo and acknowledgement; the read-out follows only a good one.
Operation Calibration(const char* name, Button& (*button)(App&)) {
  return {.name = name,
          .control = button,
          .claims = ReadOutClaims,
          .within = Frame + 2 * Timeout + Line};
}
const Operation Calibration1Op =
    Calibration("calibration 1", [](App& app) -> Button& { return app.form.bbAbgleich1; });
const Operation Calibration2Op =
    Calibration("calibration 2", [](App& app) -> Button& { return app.form.bbAbgleich2; });
const Operation Calibration3Op =
    Calibration("calibration 3", [](App& app) -> Button& { return app.form.bbAbgleich3; });
const Operation DacMinOp =
    Calibration("DAC min", [](App& app) -> Button& { return app.form.bbDAC_Min; });
const Operation DacMaxOp =
    Calibration("DAC max", [](App& app) -> Button& { return app.form.bbDAC_Max; });
const Operation ReferenceOp =
    Calibration("reference", [](App& app) -> Button& { return app.form.bbAbgleichRef; });

// From step 34 towards 300, which the healthy device passes at once (772 at step 34), and
// which the measurement left in the reply buffer by the connect's read-out passes as well: only
// a measurement that came through may count.
Operation Adjustment(const char* name, std::vector<const char*> claims) {
  return {
      .name = name,
      .control = [](App& app) -> Button& { return app.form.bbAbgleich; },
      .claims = std::move(claims),
      // three steps (the write and its echo, a settling pause, a read-out, 50 ms), the pauses
      // around the reference calibration, it, and the final read-out
      .within = 3 * (Frame + Timeout + Settling + ReadOutWorst + 50) + 2 * Settling + Frame +
                2 * Timeout + ReadOutWorst + Line,
      .prepare =
          [](Window& w) {
            w.f().udStartwert.setPosition(34);
            w.f().udZielwert.setPosition(300);
          },
  };
}
const Operation AdjustmentOp = Adjustment("adjustment", {"Abgleichwert erfolgreich erreicht!"});
// The target reached (truly), the calibrations after it must not claim their read-outs.
const Operation AdjustmentReachedOp = Adjustment("adjustment reaching its target", ReadOutClaims);

// Two blocks of firmware.
const Operation UpdateOp{
    .name = "update",
    .control = [](App& app) -> Button& { return app.form.bbUpdate; },
    .claims = {"Programmierung erfolgreich!\nBitte neu verbinden!", "Block ok"},
    // the switch's frame, echo and answer, the handshake's two bytes, and at worst one block
    // sent eleven times, 135 characters on the line and an answer each
    .within = Frame + 2 * Timeout + 2 * Timeout + 11 * (135 * 10 * 1000 / 2400 + Timeout) + Line,
    .prepare =
        [](Window& w) {
          w.host.files = {w.files.Write("TQ58_fw.hex", DataRecord(0, Counting(64)) + "\n" +
                                                           DataRecord(64, Counting(64, 64)) + "\n" +
                                                           EndRecord + "\n")};
        },
};

// An ID of the catalogue other than the device's, so that lblHWID cannot show it by chance.
constexpr int CatalogueId = 4097;
const Operation IdTransferOp{
    .name = "ID transfer",
    .control = [](App& app) -> Button& { return app.form.bbSendID; },
    .claims = {"Die ID wurde richtig übertragen."},
    // two cells, each written and read back: two frames, two echoes, a reply, two pauses
    .within = 2 * (2 * Frame + 3 * Timeout + 583) + Line,
    .prepare =
        [](Window& w) {
          w.f().edID.UserTyped(std::to_string(CatalogueId));
          w.f().edPfadID.setText(w.files.Write(
              "ids.json", R"({"DATE":"2026-12","IDS":[{"ID":4097,"TYP":"TQ58-X","TK":1}]})"));
        },
};

// The memory editor, shown as the service console shows it.
const Operation MemoryWriteOp{
    .name = "memory write",
    .control = [](App& app) -> Button& { return app.form2.bWrite; },
    .claims = {},
    .within = Frame + Timeout + Line,
    .prepare =
        [](Window& w) {
          w.app.form2.Show();
          w.app.form2.udAdress.setPosition(100);
          w.app.form2.udData.setPosition(0x55);
        },
};

const Operation RangeReadOp{
    .name = "range read",
    .control = [](App& app) -> Button& { return app.form2.bRead; },
    // the cells after the unplug's frame (the first cell's)
    .claims = {"Adr:11 ", "Adr:12 "},
    .within = 3 * (Frame + 2 * Timeout + 250) + Line,
    .prepare =
        [](Window& w) {
          w.app.form2.Show();
          w.app.form2.udAdrStart.setPosition(10);
          w.app.form2.udAdrEnd.setPosition(12);
        },
};

const Operation CounterOp{
    .name = "update counter",
    .control = [](App& app) -> Button& { return app.form.bInfo; },
    .claims = {"Anzahl Update: %d"},
    .within = Frame + 2 * Timeout + 250 + Line,
};

struct Cell {
  const Operation* operation;
  const char* fault;  // as --fault takes it
  // The operation's failure line (a message identifier); none for the memory editor, which
  // shows a failure by a line that does not come.
  const char* failure;
  // What fills the failure line's %s, when it has one (a message identifier).
  const char* detail = nullptr;
};

// An adapter gone under an operation, said as such (the window's adapter has port ID 1).
constexpr const char* AdapterLostLine = "Verbindung zum Adapter mit Port-ID %lu verloren !";

std::string FailureLine(const App& app, const Cell& cell) {
  if (cell.failure == AdapterLostLine) return Format(app._(AdapterLostLine), {1LL});
  if (!cell.detail) return Shown(app, cell.failure);
  return Format(app._(cell.failure), {Shown(app, cell.detail)});
}

void PrintTo(const Cell& cell, std::ostream* os) {
  *os << cell.operation->name << " under " << cell.fault;
}

// Wrong acknowledgements exist only where the device acknowledges (the calibrations, the
// bootloader's blocks); a stuck cell only where cells are written; the bootloader only in the
// update. The unplug falls on the write that lies in the middle of each operation.
const Cell Cells[] = {
    {&ConnectOp, "silent", "NICHT verbunden(1) !"},
    {&ConnectOp, "cut-replies", "NICHT verbunden(1) !"},
    {&ConnectOp, "bad-checksum", "NICHT verbunden(2) !"},
    {&ConnectOp, "unplug-on-write=1", AdapterLostLine},

    // No frame: the device's faults do not reach it, the cable does.
    {&DisconnectOp, "unplug-after=100", "Gerät NICHT getrennt, Adapter nicht erreichbar !"},

    {&VersionOp, "silent", "Keine oder falsche Antwort vom Gerät !!!"},
    {&VersionOp, "cut-replies", "Keine oder falsche Antwort vom Gerät !!!"},
    {&VersionOp, "bad-checksum", "FEHLER IN DER DATENÜBERTRAGUNG !!!"},
    {&VersionOp, "unplug-on-write=1", AdapterLostLine},

    {&ReadOutOp, "silent", "Keine oder falsche Antwort vom Gerät !!!"},
    {&ReadOutOp, "cut-replies", "Keine oder falsche Antwort vom Gerät !!!"},
    {&ReadOutOp, "bad-checksum", "Keine oder falsche Antwort vom Gerät !!!"},
    {&ReadOutOp, "unplug-on-write=1", AdapterLostLine},

    {&LiveOp, "silent", "Keine oder falsche Antwort vom Gerät !!!"},
    {&LiveOp, "cut-replies", "Keine oder falsche Antwort vom Gerät !!!"},
    {&LiveOp, "bad-checksum", "Keine oder falsche Antwort vom Gerät !!!"},
    {&LiveOp, "unplug-on-write=1", AdapterLostLine},

    {&TransferOp, "silent", "Fehler beim Auslesen der Einstellungen!"},
    {&TransferOp, "cut-replies", "Fehler beim Auslesen der Einstellungen!"},
    {&TransferOp, "bad-checksum", "Fehler beim Auslesen der Einstellungen!"},
    // A value no percentage of the editor takes.
    {&TransferOp, "stuck-cell=7:0xEE", "Fehler beim Übertragen der Einstellungen!"},
    {&TransferOp, "unplug-on-write=10", AdapterLostLine},

    {&Calibration1Op, "silent", "-> AUFRUF Kalibrierung -1- FEHLGESCHLAGEN!"},
    {&Calibration1Op, "cut-replies", "-> AUFRUF Kalibrierung -1- FEHLGESCHLAGEN!"},
    {&Calibration1Op, "bad-checksum", "-> AUFRUF Kalibrierung -1- FEHLGESCHLAGEN!"},
    {&Calibration1Op, "calibration-ack=0x55", "-> AUFRUF Kalibrierung -1- FEHLGESCHLAGEN!"},
    {&Calibration1Op, "unplug-on-write=1", "-> AUFRUF Kalibrierung -1- FEHLGESCHLAGEN!"},
    {&Calibration2Op, "silent", "-> AUFRUF Kalibrierung -2- FEHLGESCHLAGEN!"},
    {&Calibration2Op, "cut-replies", "-> AUFRUF Kalibrierung -2- FEHLGESCHLAGEN!"},
    {&Calibration2Op, "bad-checksum", "-> AUFRUF Kalibrierung -2- FEHLGESCHLAGEN!"},
    {&Calibration2Op, "calibration-ack=0x55", "-> AUFRUF Kalibrierung -2- FEHLGESCHLAGEN!"},
    {&Calibration2Op, "unplug-on-write=1", "-> AUFRUF Kalibrierung -2- FEHLGESCHLAGEN!"},
    {&Calibration3Op, "silent", "-> AUFRUF Kalibrierung -3- FEHLGESCHLAGEN!"},
    {&Calibration3Op, "cut-replies", "-> AUFRUF Kalibrierung -3- FEHLGESCHLAGEN!"},
    {&Calibration3Op, "bad-checksum", "-> AUFRUF Kalibrierung -3- FEHLGESCHLAGEN!"},
    {&Calibration3Op, "calibration-ack=0x55", "-> AUFRUF Kalibrierung -3- FEHLGESCHLAGEN!"},
    {&Calibration3Op, "unplug-on-write=1", "-> AUFRUF Kalibrierung -3- FEHLGESCHLAGEN!"},
    {&DacMinOp, "silent", "-> AUFRUF Kalibrierung DAC Min FEHLGESCHLAGEN!"},
    {&DacMinOp, "cut-replies", "-> AUFRUF Kalibrierung DAC Min FEHLGESCHLAGEN!"},
    {&DacMinOp, "bad-checksum", "-> AUFRUF Kalibrierung DAC Min FEHLGESCHLAGEN!"},
    {&DacMinOp, "calibration-ack=0x55", "-> AUFRUF Kalibrierung DAC Min FEHLGESCHLAGEN!"},
    {&DacMinOp, "unplug-on-write=1", "-> AUFRUF Kalibrierung DAC Min FEHLGESCHLAGEN!"},
    {&DacMaxOp, "silent", "-> AUFRUF Kalibrierung DAC Max FEHLGESCHLAGEN!"},
    {&DacMaxOp, "cut-replies", "-> AUFRUF Kalibrierung DAC Max FEHLGESCHLAGEN!"},
    {&DacMaxOp, "bad-checksum", "-> AUFRUF Kalibrierung DAC Max FEHLGESCHLAGEN!"},
    {&DacMaxOp, "calibration-ack=0x55", "-> AUFRUF Kalibrierung DAC Max FEHLGESCHLAGEN!"},
    {&DacMaxOp, "unplug-on-write=1", "-> AUFRUF Kalibrierung DAC Max FEHLGESCHLAGEN!"},
    {&ReferenceOp, "silent", "-> AUFRUF Referenzwert FEHLGESCHLAGEN!"},
    {&ReferenceOp, "cut-replies", "-> AUFRUF Referenzwert FEHLGESCHLAGEN!"},
    {&ReferenceOp, "bad-checksum", "-> AUFRUF Referenzwert FEHLGESCHLAGEN!"},
    {&ReferenceOp, "calibration-ack=0x55", "-> AUFRUF Referenzwert FEHLGESCHLAGEN!"},
    {&ReferenceOp, "unplug-on-write=1", "-> AUFRUF Referenzwert FEHLGESCHLAGEN!"},

    {&AdjustmentOp, "silent", "Fehler beim Abgleich, Abgleichwert nicht erreicht !!!"},
    {&AdjustmentOp, "cut-replies", "Fehler beim Abgleich, Abgleichwert nicht erreicht !!!"},
    {&AdjustmentOp, "bad-checksum", "Fehler beim Abgleich, Abgleichwert nicht erreicht !!!"},
    // The target is reached; the calibration that should follow is not acknowledged.
    {&AdjustmentReachedOp, "calibration-ack=0x55",
     "-> AUFRUF Kalibrierung DAC Max FEHLGESCHLAGEN!"},
    // The pulse width stays at step 0, which measures 160.
    {&AdjustmentOp, "stuck-cell=2:0", "Fehler beim Abgleich, Abgleichwert nicht erreicht !!!"},
    {&AdjustmentOp, "unplug-on-write=2", "Fehler beim Abgleich, Abgleichwert nicht erreicht !!!"},

    {&UpdateOp, "silent", "Fehler: %s", "Ungültige oder keine Antwort beim Verbindungsaufbau"},
    {&UpdateOp, "block-answers=0x55", "Fehler: %s", "Unbekannte Blockantwort"},
    {&UpdateOp, "block-answer-ff", "Fehler: %s", "Block %d auch nach %d Wiederholungen fehlerhaft"},
    // The first block's frame.
    {&UpdateOp, "unplug-on-write=3", AdapterLostLine},
    // The update-mode command itself.
    {&UpdateOp, "unplug-on-write=1", "-> AUFRUF Updatemodus FEHLGESCHLAGEN!"},

    {&IdTransferOp, "silent", "Die ID wurde nicht oder falsch übertragen!!!"},
    {&IdTransferOp, "cut-replies", "Die ID wurde nicht oder falsch übertragen!!!"},
    {&IdTransferOp, "bad-checksum", "Die ID wurde nicht oder falsch übertragen!!!"},
    {&IdTransferOp, "stuck-cell=200:0", "Die ID wurde nicht oder falsch übertragen!!!"},
    {&IdTransferOp, "unplug-on-write=2", "Die ID wurde nicht oder falsch übertragen!!!"},

    // Written without a read-back: nothing is said, whether or not the cell took it.
    {&MemoryWriteOp, "stuck-cell=100", nullptr},
    {&MemoryWriteOp, "unplug-on-write=1", nullptr},

    {&RangeReadOp, "silent", nullptr},
    {&RangeReadOp, "cut-replies", nullptr},
    {&RangeReadOp, "bad-checksum", nullptr},
    {&RangeReadOp, "unplug-on-write=2", nullptr},

    {&CounterOp, "silent", nullptr},
    {&CounterOp, "cut-replies", nullptr},
    {&CounterOp, "bad-checksum", nullptr},
    {&CounterOp, "unplug-on-write=1", nullptr},
};

class FaultMatrixTest : public ::testing::TestWithParam<Cell> {};

TEST_P(FaultMatrixTest, EndsInTimeWithItsFailureLineNothingClaimedAndTheWindowUsable) {
  const Cell& cell = GetParam();
  const Operation& op = *cell.operation;
  Window w;
  MainForm& f = w.f();
  if (op.connected) {
    f.bbConnect.Click();
    ASSERT_TRUE(f.bbSend.enabled()) << ::testing::PrintToString(w.Log());
  }
  op.prepare(w);
  f.Memo1.Clear();
  w.Apply(cell.fault);

  Button& control = op.control(w.app);
  const Millis start = w.clock.Now();
  if (op.run)
    op.run(w);
  else
    control.Click();
  EXPECT_LE(w.clock.Now() - start, op.within);

  const std::vector<std::string> log = w.Log();
  if (cell.failure) {
    const std::string failure = FailureLine(w.app, cell);
    EXPECT_TRUE(Logged(w, failure)) << failure << " not in " << ::testing::PrintToString(log);
  }
  for (const char* claim : op.claims)
    EXPECT_FALSE(Logged(w, Shown(w.app, claim))) << ::testing::PrintToString(log);
  if (op.claims.empty()) {
    EXPECT_THAT(log, IsEmpty());
  }
  ExpectWindowUsable(w.app);
  EXPECT_TRUE(control.effectivelyEnabled()) << control.name();
  EXPECT_THAT(w.watch.misuse, IsEmpty());
}

// Beyond the log: what the window shows of the device keeps to what was verified.
TEST(FaultMatrixStateTest, NothingUnverifiedIsShownAsTheDevices) {
  {
    SCOPED_TRACE("ID transfer, the cell does not take it");
    Window w;
    w.f().bbConnect.Click();
    IdTransferOp.prepare(w);
    const std::string shown = w.f().lblHWID.caption();
    w.Apply("stuck-cell=200:0");
    w.f().bbSendID.Click();
    EXPECT_EQ(w.f().lblHWID.caption(), shown);
  }
  {
    SCOPED_TRACE("live read-out, the device falls silent");
    Window w;
    w.f().bbConnect.Click();
    w.Apply("silent");
    LiveOp.run(w);
    EXPECT_FALSE(w.f().sbAbfrage.down());
    EXPECT_FALSE(w.f().Timer1.enabled());
    EXPECT_EQ(w.f().lblHWID.caption(), "HW?");
    EXPECT_EQ(w.f().lblVersion.caption(), "V?.?");
  }
  {
    SCOPED_TRACE("update counter, the device falls silent");
    Window w;
    w.f().bbConnect.Click();
    w.f().Memo1.Append("before");
    w.Apply("silent");
    w.f().bInfo.Click();
    EXPECT_THAT(w.Log(), IsEmpty());
  }
}

// Unplug means unplug: the port goes with the adapter, the next operation finds it missing
// and says so, a port search finds what is still there, and the other adapter works.
TEST(UnplugTest, TheNextOperationReportsTheAdapterMissingAndASearchFindsTheOther) {
  Window w;
  MainForm& f = w.f();
  f.bbConnect.Click();
  w.Apply("unplug-on-write=10");  // in the middle of the transfer's cells
  f.bbSend.Click();
  EXPECT_FALSE(w.app.device.PortOpen());
  EXPECT_FALSE(w.bench->FindAdapter(1)->IsOpen());  // closed, not just forgotten

  f.Memo1.Clear();
  f.bbRead.Click();
  EXPECT_EQ(f.cbCom.colour(), Colour::Red);
  EXPECT_THAT(w.Log(), Contains("No adapter with port ID 1 found, please search the ports!"));

  f.Memo1.Clear();
  f.bbSearchCom.Click();
  EXPECT_THAT(w.Log(), ElementsAre("--- Search ports ---", "1 Ports found:", "1. port-ID: 2",
                                   std::string(35, '-')));
  EXPECT_THAT(f.cbCom.items(), ElementsAre("2"));
  EXPECT_EQ(w.app.device.SelectedPortId(), 2u);
  f.Memo1.Clear();
  f.bbConnect.Click();
  EXPECT_THAT(w.Log(), Contains(StartsWith(Shown(w.app, "Mit Gerät verbunden. ID: %d") +
                                           std::to_string(w.bench->FindDevice(2)->Id()))));
  EXPECT_THAT(w.watch.misuse, IsEmpty());
}

// Plugged back in, the adapter is opened anew by the next operation, without a port search.
TEST(UnplugTest, AnAdapterPluggedBackInIsOpenedAnew) {
  Window w;
  MainForm& f = w.f();
  f.bbConnect.Click();
  w.Apply("unplug-on-write=1");
  f.bbRead.Click();
  w.bench->FindAdapter(1)->Replug();

  f.Memo1.Clear();
  f.bbConnect.Click();  // back in, the device starts in its operating mode
  EXPECT_THAT(w.Log(), Contains(StartsWith(Shown(w.app, "Mit Gerät verbunden. ID: %d"))));
  EXPECT_EQ(f.cbCom.colour(), Colour::Lime);
  EXPECT_TRUE(w.app.device.PortOpen());
  EXPECT_THAT(w.watch.misuse, IsEmpty());
}

std::string CellName(const ::testing::TestParamInfo<Cell>& info) {
  std::string name = std::string(info.param.operation->name) + "_" + info.param.fault;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(EveryOperationUnderEveryFault, FaultMatrixTest, ::testing::ValuesIn(Cells),
                         CellName);

}  // namespace
}  // namespace tq58::test
