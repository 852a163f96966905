// tq58ctl's commands against the simulated bench under its faults, in-process: every command
// that fails says so by status 1 and by the operation's failure line (in the program's own
// German texts), or, where the log has no line for it, by its reason on the error stream; and
// it returns, which with the bootloader answering 0xFF for ever is not a matter of course.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/HexFiles.h"
#include "CtlRun.h"

namespace tq58 {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

// The files the commands read, written once.
struct Files {
  test::TempDir dir;
  // Cell 7 is window 2's upper bound, 25 %.
  const std::string settings =
      dir.Write("band.ini", "[settings]\r\nVersion=132\r\n3=17\r\n4=83\r\n7=25\r\n");
  const std::string catalogue =
      dir.Write("ids.json", R"({"DATE":"2026-12","IDS":[{"ID":4097,"TYP":"TQ58-X","TK":1}]})");
  const std::string firmware =
      dir.Write("TQ58_fw.hex", test::DataRecord(0, test::Counting(64)) + "\n" +
                                   test::DataRecord(64, test::Counting(64, 64)) + "\n" +
                                   test::EndRecord + "\n");
};

struct Row {
  std::vector<std::string> command;
  // As --fault takes it. A connecting command writes the connect frame first, then (except
  // version, cells, poke, counter and flash) the version query's and the read-out's frames:
  // an unplug counted in writes falls after them.
  const char* fault;
  // The failure line in the log; none where the log has no line for the failure.
  const char* line;
  // What the error stream says instead.
  const char* reason = nullptr;
};

TEST(FaultCommandsTest, EveryFailingCommandEndsWithStatusOneAndSaysWhy) {
  const Files files;
  // An adapter pulled out under an operation is said as such.
  const char* const Lost = "Verbindung zum Adapter mit Port-ID 1 verloren !";
  const std::string id = "4097";
  const Row rows[] = {
      {{"connect"}, "silent", "NICHT verbunden(1) !"},
      {{"connect"}, "cut-replies", "NICHT verbunden(1) !"},
      {{"connect"}, "bad-checksum", "NICHT verbunden(2) !"},
      {{"connect"}, "unplug-on-write=3", Lost},

      {{"disconnect"}, "unplug-after=100", "Gerät NICHT getrennt, Adapter nicht erreichbar !"},

      {{"version"}, "silent", "NICHT verbunden(1) !"},
      {{"version"}, "unplug-on-write=2", Lost},

      {{"read"}, "bad-checksum", "NICHT verbunden(2) !"},
      {{"read"}, "unplug-on-write=3", Lost},

      {{"calibrate", "W1"}, "unplug-on-write=4", "-> AUFRUF Kalibrierung -1- FEHLGESCHLAGEN!"},
      {{"calibrate", "W2"}, "unplug-on-write=4", "-> AUFRUF Kalibrierung -2- FEHLGESCHLAGEN!"},
      {{"calibrate", "W3"}, "unplug-on-write=4", "-> AUFRUF Kalibrierung -3- FEHLGESCHLAGEN!"},
      {{"calibrate", "DAC_MIN"},
       "unplug-on-write=4",
       "-> AUFRUF Kalibrierung DAC Min FEHLGESCHLAGEN!"},
      {{"calibrate", "DAC_MAX"},
       "unplug-on-write=4",
       "-> AUFRUF Kalibrierung DAC Max FEHLGESCHLAGEN!"},
      {{"calibrate", "REF"}, "unplug-on-write=4", "-> AUFRUF Referenzwert FEHLGESCHLAGEN!"},

      // The target is reached, the calibrations after it are not acknowledged.
      {{"adjust", "34", "300"},
       "calibration-ack=0x55",
       "-> AUFRUF Kalibrierung DAC Max FEHLGESCHLAGEN!"},
      {{"adjust", "34", "300"},
       "stuck-cell=2:0",
       "Fehler beim Abgleich, Abgleichwert nicht erreicht !!!"},
      {{"adjust", "34", "300"},
       "unplug-on-write=5",
       "Fehler beim Abgleich, Abgleichwert nicht erreicht !!!"},

      {{"send", files.settings}, "stuck-cell=7:0xEE", "Fehler beim Übertragen der Einstellungen!"},
      {{"send", files.settings}, "unplug-on-write=10", Lost},

      {{"id", files.catalogue, id, "--write"},
       "stuck-cell=200:0",
       "Die ID wurde nicht oder falsch übertragen!!!"},
      {{"id", files.catalogue, id, "--write"},
       "unplug-on-write=5",
       "Die ID wurde nicht oder falsch übertragen!!!"},

      // poke and flash connect without a read-out, so their backup reads the device first:
      // its frame is the second write.
      {{"poke", "100", "85"},
       "unplug-on-write=2",
       "KEINE Sicherung der Einstellungen (das Gerät wurde nicht ausgelesen), es wird nichts "
       "geschrieben !!!"},
      {{"poke", "100", "85"}, "unplug-on-write=3", nullptr, "ging beim Schreiben verloren"},
      {{"cells", "10", "12"}, "silent", "NICHT verbunden(1) !"},
      {{"cells", "10", "12"}, "unplug-on-write=3", nullptr, "Zellen gaben keine gültige Antwort"},
      {{"counter"}, "unplug-on-write=2", nullptr, "keine gültige Antwort für seinen Updatezähler"},

      {{"flash", files.firmware}, "silent", "NICHT verbunden(1) !"},
      {{"flash", files.firmware},
       "block-answer-ff",
       "Fehler: Block 0 auch nach 10 Wiederholungen fehlerhaft"},
      {{"flash", files.firmware}, "block-answers=0x55", "Fehler: Unbekannte Blockantwort"},
      {{"flash", files.firmware}, "unplug-on-write=3", "-> AUFRUF Updatemodus FEHLGESCHLAGEN!"},
      {{"flash", files.firmware}, "unplug-on-write=5", Lost},
  };
  for (const Row& row : rows) {
    std::vector<std::string> args{"--yes", "--fault", row.fault};
    args.insert(args.end(), row.command.begin(), row.command.end());
    SCOPED_TRACE(::testing::PrintToString(args));
    const CtlRun run = Ctl(InGerman(Simulated(args)));
    EXPECT_EQ(run.status, ExitFailed) << run.out << run.err;
    if (row.line) {
      EXPECT_THAT(run.OutLines(), Contains(row.line)) << run.out;
    }
    if (row.reason) {
      EXPECT_THAT(run.err, HasSubstr(row.reason));
    }
  }
}

// Pulled out under a transfer or an update: the kind says so, in English in the English log.
TEST(FaultCommandsTest, AnAdapterPulledOutIsAdapterLost) {
  const Files files;
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"send", files.settings}, {"flash", files.firmware}}) {
    std::vector<std::string> args{"--yes", "--fault", "unplug-on-write=5"};
    args.insert(args.end(), command.begin(), command.end());
    SCOPED_TRACE(::testing::PrintToString(args));
    args.push_back("--json");
    const CtlRun run = Ctl(Simulated(args));
    EXPECT_EQ(run.status, ExitFailed);
    EXPECT_THAT(run.out, HasSubstr("\"kind\":\t\"adapter-lost\""));
    EXPECT_THAT(run.err, HasSubstr("Connection to the adapter with port ID 1 lost!"));
    EXPECT_THAT(run.err, Not(HasSubstr("Unbekannte")));
  }
}

}  // namespace
}  // namespace tq58
