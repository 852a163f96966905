// Faults of the simulated bench named on the command line: what each one does to the devices,
// how a wrong one is reported, and the list --fault help prints.

#include <functional>
#include <map>
#include <sstream>
#include <set>
#include <string>

#include "adapters/sim/SimCells.h"
#include "adapters/sim/SimFaultOptions.h"
#include "sim/SimFixture.h"

namespace tq58::simtest {
namespace {

// Turns fault options as typed on a command line into SimFault values and checks what a good
// option does to a bench of two simulated devices, the exact message for a bad one, and the help
// text. A good case goes through ParseSimFault and SimFaultText and back, is applied to a fresh
// Bench, and ends in its check, which talks to the devices with frames or looks into them
// directly. Faults are applied before Start opens the ports, and timed checks count from that
// moment on the virtual clock.
const Bytes Connect = Frame(0xF0, 0xFF);

// Holds when the last byte is the Sum8 of the bytes before it. The test for an empty reply must
// come first, because size() - 1 would wrap round to a huge length and back() needs a byte.
bool ChecksumOk(const Bytes& reply) {
  return !reply.empty() && reply.back() == Sum8(reply, reply.size() - 1);
}

// The two-adapter bench of --simulate with both devices restarted into their configuration
// mode, on the virtual clock.
struct Bench {
  // Members are built in this order and destroyed in reverse: the clock must exist when
  // MakeSimulatedBench takes it, and the open ports go before the bench that made them.
  VirtualClock clock{10000};
  std::unique_ptr<SimBench> bench = MakeSimulatedBench(clock);
  // The virtual time at which Apply ran. Timed checks add the option's milliseconds to it, because
  // Start has already used up part of the delay.
  Millis applied = 0;
  std::map<std::uint32_t, std::unique_ptr<OpenPort>> ports;

  void Apply(const SimFault& fault) {
    applied = clock.Now();
    ApplySimFaults(*bench, {fault});
  }
  void Start() {
    for (const std::uint32_t portId : {1u, 2u}) {
      std::unique_ptr<OpenPort>& port = ports[portId];
      port = bench->Open(portId, 2400);
      ASSERT_NE(port, nullptr) << "port " << portId;
      for (const LineStep& step : ConfigurationRestart) {
        if (step.change != 0) port->DriveCbus(step.change);
        clock.Sleep(step.pause);
      }
      port->Purge();
    }
    clock.Sleep(50);
  }
  SimDevice& Device(std::uint32_t portId) { return *bench->FindDevice(portId); }
  // at() throws for a port that is not in the map, so a check must store a later adapter's port in
  // ports before using this.
  OpenPort& Port(std::uint32_t portId) { return *ports.at(portId); }
  Bytes Read(std::uint32_t portId, int count) {
    Bytes bytes(static_cast<std::size_t>(count));
    const int n = Port(portId).Read(bytes.data(), count);
    // A negative count means the read failed; it becomes an empty result, so a dead adapter and a
    // mute device look alike here.
    bytes.resize(static_cast<std::size_t>(n < 0 ? 0 : n));
    return bytes;
  }
  // Writes the frame and reads its echo and up to replyLength reply bytes.
  Reply Exchange(std::uint32_t portId, const Bytes& out, int replyLength) {
    Port(portId).Write(out.data(), static_cast<int>(out.size()));
    Reply r;
    r.echo = Read(portId, static_cast<int>(out.size()));
    if (replyLength > 0) r.reply = Read(portId, replyLength);
    Port(portId).Purge();
    return r;
  }
  // The address goes in the first byte and 0xFE in the second, and the device answers with the
  // value twice. Returns the first copy, or 0 after a failed expectation when nothing came.
  std::uint8_t ReadCell(std::uint32_t port, int address) {
    const Bytes reply = Exchange(port, Frame(static_cast<std::uint8_t>(address), 0xFE), 2).reply;
    EXPECT_EQ(reply.size(), 2u);
    return reply.empty() ? 0 : reply[0];
  }
  // Here the value comes first and the address second, the reverse of a read. No reply is asked
  // for, so a check has to look at the cell to see whether the value arrived.
  void WriteCell(std::uint32_t port, int address, std::uint8_t value) {
    Exchange(port, Frame(value, static_cast<std::uint8_t>(address)), 0);
  }
  // Into the bootloader and through its handshake.
  void EnterBootloader(std::uint32_t port) {
    // Function 0x58 has to come before the handshake byte; its one-byte answer is fetched but not
    // compared.
    Exchange(port, Frame(0x58, 0xFF), 1);
    ASSERT_EQ(Exchange(port, {SimBootHandshake}, 1).reply, Bytes{SimBootAck});
  }
  // The bootloader's answer to a good frame of this block.
  std::uint8_t SendBlock(std::uint32_t port, std::uint8_t block) {
    // The block is filled with 0x5A, which a check looks for in FirmwareImage. A missing answer is
    // returned as 0x01, a value none of the scripts contain, so it fails the comparison.
    const Bytes data(SimBootBlockSize, 0x5A);
    const Bytes answer = Exchange(port, BlockFrame(block, data.data()), 1).reply;
    return answer.empty() ? 0x01 : answer[0];
  }
};

using Check = std::function<void(Bench&)>;

// One option that must parse, with the normal form it is written back in and the effect it must
// have. text differs from option where several spellings mean the same: 0x10 becomes 16 and a lone
// * disappears.
struct GoodCase {
  std::string name;
  std::string option;
  std::string text;  // how SimFaultText writes it
  Check check;
};
void PrintTo(const GoodCase& c, std::ostream* os) {
  *os << c.option;
}

// The connect reply of the port, `rounds` times in a row: its length and whether its checksum
// holds.
std::vector<std::pair<std::size_t, bool>> Connects(Bench& b, std::uint32_t port, int rounds) {
  std::vector<std::pair<std::size_t, bool>> seen;
  for (int i = 0; i < rounds; ++i) {
    const Bytes reply = b.Exchange(port, Connect, 5).reply;
    seen.emplace_back(reply.size(), ChecksumOk(reply));
  }
  return seen;
}

using Seen = std::vector<std::pair<std::size_t, bool>>;

std::vector<GoodCase> GoodOptions() {
  return {
      {"Help", "help", "help",
       [](Bench& b) {
         EXPECT_EQ(Connects(b, 1, 1), (Seen{{5, true}})) << "nothing changed";
       }},
      {"Silent", "silent", "silent",
       [](Bench& b) {
         const Reply r = b.Exchange(1, Connect, 5);
         EXPECT_TRUE(r.echo.empty());
         EXPECT_TRUE(r.reply.empty());
         b.WriteCell(1, simcell::MinTime, 0x21);
         EXPECT_EQ(b.Device(1).Cell(simcell::MinTime), 0x21) << "it still hears and acts";
       }},
      {"CutEveryReplyToHalf", "cut-replies", "cut-replies",
       [](Bench& b) {
         EXPECT_EQ(Connects(b, 1, 2), (Seen{{2, false}, {2, false}}));
         EXPECT_EQ(b.Exchange(1, Frame(0xDD, 0xFF), 56).reply.size(), 28u);
         EXPECT_EQ(b.Exchange(1, Connect, 5).echo.size(), 3u) << "the echo is whole";
       }},
      {"CutTwoRepliesToHalf", "cut-replies=2", "cut-replies=2",
       [](Bench& b) {
         EXPECT_EQ(Connects(b, 1, 3), (Seen{{2, false}, {2, false}, {5, true}}));
       }},
      {"CutOneReplyToFourBytes", "cut-replies=1:4", "cut-replies=1:4",
       [](Bench& b) {
         EXPECT_EQ(Connects(b, 1, 2), (Seen{{4, false}, {5, true}}));
       }},
      {"CutEveryReplyToNothing", "cut-replies=*:0", "cut-replies=*:0",
       [](Bench& b) {
         EXPECT_EQ(Connects(b, 1, 2), (Seen{{0, false}, {0, false}}));
         EXPECT_TRUE(b.Exchange(1, Frame(0xC1, 0xFF), 1).reply.empty());
       }},
      {"CutStarIsEvery", "cut-replies=*", "cut-replies",
       [](Bench& b) {
         EXPECT_EQ(Connects(b, 1, 2), (Seen{{2, false}, {2, false}}));
       }},
      {"BadChecksumEveryReply", "bad-checksum", "bad-checksum",
       [](Bench& b) {
         EXPECT_EQ(Connects(b, 1, 2), (Seen{{5, false}, {5, false}}));
         const Bytes cell = b.Exchange(1, Frame(5, 0xFE), 2).reply;
         ASSERT_EQ(cell.size(), 2u);
         EXPECT_NE(cell[0], cell[1]) << "a cell read's two bytes differ";
       }},
      {"BadChecksumOnce", "bad-checksum=1", "bad-checksum=1",
       [](Bench& b) {
         const Bytes bad = b.Exchange(1, Connect, 5).reply;
         const Bytes good = b.Exchange(1, Connect, 5).reply;
         ASSERT_EQ(bad.size(), 5u);
         EXPECT_TRUE(ChecksumOk(good));
         EXPECT_EQ(Bytes(bad.begin(), bad.end() - 1), Bytes(good.begin(), good.end() - 1));
         EXPECT_EQ(bad.back(), good.back() ^ 0x01) << "the last byte flipped";
       }},
      {"BadReadOutOnly", "bad-readout", "bad-readout",
       [](Bench& b) {
         for (int i = 0; i < 2; ++i) {
           const Bytes readOut = b.Exchange(1, Frame(0xDD, 0xFF), 56).reply;
           ASSERT_EQ(readOut.size(), 56u);
           EXPECT_FALSE(ChecksumOk(readOut));
         }
         EXPECT_EQ(Connects(b, 1, 1), (Seen{{5, true}})) << "the other replies stay good";
         EXPECT_TRUE(ChecksumOk(b.Exchange(1, Frame(0x02, 0xFF), 5).reply));
       }},
      {"BadReadOutOnce", "bad-readout=1", "bad-readout=1",
       [](Bench& b) {
         EXPECT_FALSE(ChecksumOk(b.Exchange(1, Frame(0xDD, 0xFF), 56).reply));
         EXPECT_TRUE(ChecksumOk(b.Exchange(1, Frame(0xDD, 0xFF), 56).reply));
       }},
      {"StuckCellKeepsItsValue", "stuck-cell=3@1", "stuck-cell=3@1",
       [](Bench& b) {
         const std::uint8_t before = b.ReadCell(1, 3);
         b.WriteCell(1, 3, static_cast<std::uint8_t>(before + 7));
         EXPECT_EQ(b.ReadCell(1, 3), before);
         b.WriteCell(2, 3, static_cast<std::uint8_t>(before + 7));
         EXPECT_EQ(b.ReadCell(2, 3), before + 7) << "the other device is not touched";
       }},
      {"StuckCellHoldsTheValueGiven", "stuck-cell=0x10:0x33", "stuck-cell=16:0x33",
       [](Bench& b) {
         EXPECT_EQ(b.ReadCell(1, 16), 0x33);
         b.WriteCell(1, 16, 0x01);
         EXPECT_EQ(b.ReadCell(1, 16), 0x33);
       }},
      {"DropTwoWrites", "drop-writes=1:2", "drop-writes=1:2",
       [](Bench& b) {
         const std::uint8_t old = b.ReadCell(1, simcell::MinTime);
         for (const std::uint8_t expected : {old, old, std::uint8_t{77}}) {
           b.WriteCell(1, simcell::MinTime, 77);
           EXPECT_EQ(b.ReadCell(1, simcell::MinTime), expected);
         }
       }},
      {"CalibrationAckInHex", "calibration-ack=0x55", "calibration-ack=0x55",
       [](Bench& b) {
         for (const int fn : {0xC1, 0xC6, 0xC1}) {
           EXPECT_EQ(b.Exchange(1, Frame(static_cast<std::uint8_t>(fn), 0xFF), 1).reply,
                     Bytes{0x55});
         }
       }},
      {"CalibrationAckSaysDoneButNothingRuns", "calibration-ack=193@1", "calibration-ack=0xC1@1",
       [](Bench& b) {
         for (const std::uint32_t port : {1u, 2u}) b.Device(port).SetSignalPercent(30);
         b.clock.Sleep(600);
         const std::uint8_t w1Min = b.Device(1).Cell(simcell::W1Min);
         ASSERT_EQ(b.Device(2).Cell(simcell::W1Min), w1Min);
         for (const std::uint32_t port : {1u, 2u}) {
           EXPECT_EQ(b.Exchange(port, Frame(0xC1, 0xFF), 1).reply, Bytes{0xC1}) << port;
         }
         EXPECT_EQ(b.Device(1).Cell(simcell::W1Min), w1Min) << "not run on port 1";
         EXPECT_NE(b.Device(2).Cell(simcell::W1Min), w1Min) << "run on port 2";
       }},
      {"UnplugAfterTime", "unplug-after=5000", "unplug-after=5000",
       [](Bench& b) {
         EXPECT_EQ(Connects(b, 1, 1), (Seen{{5, true}}));
         b.clock.SleepUntil(b.applied + 4999);
         EXPECT_EQ(b.Port(1).Unsent(), 0u) << "not yet";
         b.clock.SleepUntil(b.applied + 5000);
         EXPECT_EQ(b.Port(1).Unsent(), std::nullopt);
         EXPECT_TRUE(b.bench->List(4).empty()) << "both adapters are gone";
       }},
      {"PlugAfterTime", "plug-after=3000", "plug-after=3000",
       [](Bench& b) {
         b.clock.SleepUntil(b.applied + 2999);
         EXPECT_EQ(b.bench->List(8), (std::vector<std::uint32_t>{1, 2})) << "not yet";
         EXPECT_TRUE(b.bench->PollBusEvents().empty());
         b.clock.SleepUntil(b.applied + 3000);
         EXPECT_EQ(b.bench->PollBusEvents(),
                   (std::vector<BusEvent>{{BusEvent::Kind::Arrived, 3}}));
         b.ports[3] = b.bench->Open(3, 2400);
         ASSERT_NE(b.ports[3], nullptr);
         EXPECT_EQ(b.bench->FindDevice(3)->Config().id, 0x1236);
       }},
      {"PlugAfterWithItsPortId", "plug-after=0x10@9", "plug-after=16@9",
       [](Bench& b) {
         b.clock.SleepUntil(b.applied + 16);
         EXPECT_EQ(b.bench->List(8), (std::vector<std::uint32_t>{1, 2, 9}));
       }},
      {"ReplugAfterTime", "replug-after=5000@2", "replug-after=5000@2",
       [](Bench& b) {
         b.bench->FindAdapter(2)->Unplug();
         b.bench->FindAdapter(1)->Unplug();
         b.clock.SleepUntil(b.applied + 4999);
         EXPECT_TRUE(b.bench->List(8).empty());
         b.clock.SleepUntil(b.applied + 5000);
         EXPECT_EQ(b.bench->List(8), std::vector<std::uint32_t>{2}) << "only the port given";
         b.ports[2].reset();
         b.ports[2] = b.bench->Open(2, 2400);
         ASSERT_NE(b.ports[2], nullptr);
         EXPECT_EQ(b.Port(2).Write(Connect.data(), 3), 0) << "the same adapter, in use again";
         EXPECT_EQ(b.Port(1).Write(Connect.data(), 3), -2) << "still out";
       }},
      {"SwapAfterEachClose", "swap-after=500@1", "swap-after=500@1",
       [](Bench& b) {
         const std::uint8_t before = b.ReadCell(1, 3);
         b.WriteCell(1, 3, static_cast<std::uint8_t>(before + 7));
         b.WriteCell(2, 3, static_cast<std::uint8_t>(before + 7));
         std::set<std::uint16_t> ids{b.bench->FindDevice(1)->Config().id};
         for (int round = 0; round < 2; ++round) {
           SCOPED_TRACE(round);
           b.ports[1].reset();
           const Millis closed = b.clock.Now();
           b.clock.SleepUntil(closed + 499);
           EXPECT_TRUE(b.bench->PollBusEvents().empty());
           b.clock.SleepUntil(closed + 500);
           EXPECT_EQ(b.bench->PollBusEvents(),
                     (std::vector<BusEvent>{{BusEvent::Kind::Left, 1}, {BusEvent::Kind::Arrived, 1}}));
           EXPECT_TRUE(ids.insert(b.bench->FindDevice(1)->Config().id).second) << "a new ID";
           EXPECT_TRUE(b.bench->FindDevice(1)->Frames().empty()) << "a new device";
           EXPECT_EQ(b.bench->FindDevice(1)->Cell(3), before) << "the setup as from the factory";
           b.ports[1] = b.bench->Open(1, 2400);
           ASSERT_NE(b.ports[1], nullptr);
         }
         // Only the adapter named; and nothing is swapped while the adapter stays open.
         b.ports[2].reset();
         b.clock.SleepUntil(b.clock.Now() + 10000);
         EXPECT_TRUE(b.bench->PollBusEvents().empty());
         EXPECT_EQ(b.bench->FindDevice(2)->Cell(3), before + 7);
       }},
      {"UnplugOnSecondWrite", "unplug-on-write=2@2", "unplug-on-write=2@2",
       [](Bench& b) {
         for (int i = 0; i < 3; ++i) EXPECT_EQ(Connects(b, 1, 1), (Seen{{5, true}})) << i;
         EXPECT_EQ(b.Port(2).Write(Connect.data(), 3), 0);
         EXPECT_EQ(b.Port(2).Write(Connect.data(), 3), -2);
         EXPECT_FALSE(b.bench->FindAdapter(2)->Plugged());
       }},
      {"ScriptedBlockAnswers", "block-answers=0xFF,0", "block-answers=0xFF,0x00",
       [](Bench& b) {
         b.EnterBootloader(1);
         EXPECT_EQ(b.SendBlock(1, 0), 0xFF);
         EXPECT_EQ(b.SendBlock(1, 0), 0x00);
         EXPECT_EQ(b.Device(1).FirmwareImage().at(0), 0x5A);
         EXPECT_EQ(b.SendBlock(1, 1), 0x00)
             << "the script is used up: the bootloader's own verdict";
       }},
      {"BlockAnswersAsOnTheWire", "block-answers=FF,ff,00,10", "block-answers=0xFF,0xFF,0x00,0x10",
       [](Bench& b) {
         b.EnterBootloader(1);
         for (const int answer : {0xFF, 0xFF, 0x00}) EXPECT_EQ(b.SendBlock(1, 0), answer);
         EXPECT_EQ(b.SendBlock(1, 1), 0x10);
       }},
      {"BlockAnswersRepeatTheLast", "block-answers=0,0xff*", "block-answers=0x00,0xFF*",
       [](Bench& b) {
         b.EnterBootloader(1);
         EXPECT_EQ(b.SendBlock(1, 0), 0x00);
         for (int i = 0; i < 4; ++i) EXPECT_EQ(b.SendBlock(1, 1), 0xFF) << i;
       }},
      {"BlockAnswerFfForever", "block-answer-ff", "block-answers=0xFF*",
       [](Bench& b) {
         b.EnterBootloader(1);
         for (int i = 0; i < 4; ++i) EXPECT_EQ(b.SendBlock(1, 0), 0xFF) << i;
         EXPECT_EQ(b.Device(1).FirmwareImage().at(0), 0xFF) << "nothing was stored";
       }},
      {"OnlyThePortGiven", "silent@2", "silent@2",
       [](Bench& b) {
         EXPECT_EQ(Connects(b, 1, 1), (Seen{{5, true}}));
         EXPECT_EQ(Connects(b, 2, 1), (Seen{{0, false}}));
       }},
  };
}

class SimFaultOptions : public ::testing::TestWithParam<GoodCase> {};

TEST_P(SimFaultOptions, DoToTheDevicesWhatTheySay) {
  const GoodCase& c = GetParam();
  // A successful parse has to clear the text left by an earlier failure.
  std::string error = "stale";
  const auto fault = ParseSimFault(c.option, error);
  ASSERT_TRUE(fault) << error;
  EXPECT_EQ(error, "");
  EXPECT_EQ(SimFaultText(*fault), c.text);
  std::string again;
  // ParseSimFault must therefore accept each spelling SimFaultText produces here, including the
  // repeating form 0xFF*.
  EXPECT_EQ(ParseSimFault(c.text, again), fault) << "the text reads back to the same fault";
  Bench b;
  // Apply has to come before Start: it notes the time the delays count from and puts the faults in
  // place before either port is opened.
  b.Apply(*fault);
  b.Start();
  c.check(b);
}

INSTANTIATE_TEST_SUITE_P(Faults, SimFaultOptions, ::testing::ValuesIn(GoodOptions()), ByName{});

TEST(SimFaultsTogether, AddUpAndTheLaterOfTwoSettingsCounts) {
  Bench b;
  std::vector<SimFault> faults;
  // The two bad-checksum options set the same thing, so the later count of 1 replaces the
  // unlimited one: first reply bad, second good. Stuck cells are kept per address, so 4 and 5 both
  // hold 9.
  for (const char* option :
       {"bad-checksum", "bad-checksum=1", "stuck-cell=4:9", "stuck-cell=5:9"}) {
    std::string error;
    faults.push_back(ParseSimFault(option, error).value());
  }
  ApplySimFaults(*b.bench, faults);
  b.Start();
  EXPECT_EQ(Connects(b, 1, 2), (Seen{{5, false}, {5, true}}));
  for (const int cell : {4, 5}) {
    b.WriteCell(1, cell, 1);
    EXPECT_EQ(b.ReadCell(1, cell), 9) << "cell " << cell;
  }
}

// error is compared in full, so a change of wording in the parser has to be repeated here.
struct BadCase {
  std::string name;
  std::string option;
  std::string error;
};
void PrintTo(const BadCase& c, std::ostream* os) {
  *os << c.option;
}

// Numbers are quoted in the user's own spelling, so 0x100 stays hex and a delay too long for an
// integer is still printed digit by digit. Syntax and range are told apart: abc is not a number,
// while -1 is one that is out of range.
std::vector<BadCase> BadOptions() {
  // Ten characters more than a message shows: the text is cut to 60 and followed by three dots,
  // both as the option and as the fault's name.
  const std::string tooLong(70, 'a');
  return {
      {"Empty", "", "--fault \"\": empty (--fault help lists the faults)"},
      {"Unknown", "nonsense=3",
       "--fault \"nonsense=3\": unknown fault \"nonsense\" (--fault help lists them)"},
      {"NamesAreLowerCase", "Silent",
       "--fault \"Silent\": unknown fault \"Silent\" (--fault help lists them)"},
      {"UnwantedValue", "silent=1", "--fault \"silent=1\": silent takes no value"},
      {"AliasTakesNoValue", "block-answer-ff=0",
       "--fault \"block-answer-ff=0\": block-answer-ff takes no value"},
      {"HelpTakesNoValue", "help=1", "--fault \"help=1\": help takes no value"},
      {"HelpTakesNoPort", "help@1", "--fault \"help@1\": help takes no port"},
      {"MissingValue", "stuck-cell",
       "--fault \"stuck-cell\": stuck-cell needs a value: stuck-cell=A[:V]"},
      {"EmptyValue", "stuck-cell=", "--fault \"stuck-cell=\": missing cell address"},
      {"NotANumber", "stuck-cell=abc",
       "--fault \"stuck-cell=abc\": cell address \"abc\" is not a number (decimal or 0x hex)"},
      {"CellOutOfRange", "stuck-cell=256",
       "--fault \"stuck-cell=256\": cell address 256 out of range (0..255)"},
      {"NegativeCell", "stuck-cell=-1",
       "--fault \"stuck-cell=-1\": cell address -1 out of range (0..255)"},
      {"CellValueOutOfRange", "stuck-cell=3:0x100",
       "--fault \"stuck-cell=3:0x100\": cell value 0x100 out of range (0..255)"},
      {"NoReplies", "cut-replies=0",
       "--fault \"cut-replies=0\": reply count 0 out of range (1..1000000)"},
      {"KeepsMoreThanAnyReply", "cut-replies=2:56",
       "--fault \"cut-replies=2:56\": bytes kept 56 out of range (0..55)"},
      {"MissingKeep", "cut-replies=2:", "--fault \"cut-replies=2:\": missing bytes kept"},
      {"EmptyCount", "bad-checksum=", "--fault \"bad-checksum=\": missing reply count"},
      {"CountTooHigh", "bad-checksum=1000001",
       "--fault \"bad-checksum=1000001\": reply count 1000001 out of range (1..1000000)"},
      {"HexWithoutDigits", "calibration-ack=0x",
       "--fault \"calibration-ack=0x\": acknowledgement byte \"0x\" is not a number (decimal or "
       "0x hex)"},
      {"BadHexDigit", "calibration-ack=0x1G",
       "--fault \"calibration-ack=0x1G\": acknowledgement byte \"0x1G\" is not a number (decimal "
       "or 0x hex)"},
      {"AckNeedsAValue", "calibration-ack",
       "--fault \"calibration-ack\": calibration-ack needs a value: calibration-ack=V"},
      {"DelayBeyondAnyInteger", "unplug-after=99999999999999999999999",
       "--fault \"unplug-after=99999999999999999999999\": delay in ms 99999999999999999999999 out "
       "of range (0..2147483647)"},
      {"DelayNotWhole", "unplug-after=1.5",
       "--fault \"unplug-after=1.5\": delay in ms \"1.5\" is not a number (decimal or 0x hex)"},
      {"NoZerothWrite", "unplug-on-write=0",
       "--fault \"unplug-on-write=0\": write number 0 out of range (1..1000000)"},
      {"DropNoWrites", "drop-writes=5:0",
       "--fault \"drop-writes=5:0\": write count 0 out of range (1..1000000)"},
      {"EmptyAnswerList", "block-answers=", "--fault \"block-answers=\": missing block answer"},
      {"EmptyAnswerInList", "block-answers=0xFF,,0",
       "--fault \"block-answers=0xFF,,0\": missing block answer"},
      {"RepeatNotLast", "block-answers=0xFF*,0",
       "--fault \"block-answers=0xFF*,0\": only the last block answer can repeat (*)"},
      {"AnswerOutOfRange", "block-answers=0,256",
       "--fault \"block-answers=0,256\": block answer 256 out of range (0..255)"},
      {"NoSuchPort", "silent@256", "--fault \"silent@256\": port ID 256 out of range (1..255)"},
      {"PortZero", "silent@0", "--fault \"silent@0\": port ID 0 out of range (1..255)"},
      {"PlugNeedsATime", "plug-after@3",
       "--fault \"plug-after@3\": plug-after needs a value: plug-after=MS"},
      {"PlugPortOutOfRange", "plug-after=10@256",
       "--fault \"plug-after=10@256\": port ID 256 out of range (1..255)"},
      {"ReplugNotBefore", "replug-after=-1",
       "--fault \"replug-after=-1\": delay in ms -1 out of range (0..2147483647)"},
      {"ReplugTimeNotWhole", "replug-after=2s",
       "--fault \"replug-after=2s\": delay in ms \"2s\" is not a number (decimal or 0x hex)"},
      {"MissingPort", "silent@", "--fault \"silent@\": missing port ID"},
      {"PortNotANumber", "silent@x",
       "--fault \"silent@x\": port ID \"x\" is not a number (decimal or 0x hex)"},
      {"ControlCharactersEscaped", "sil\nent\x7f",
       "--fault \"sil\\x0Aent\\x7F\": unknown fault \"sil\\x0Aent\\x7F\" (--fault help lists "
       "them)"},
      {"LongTextShortened", tooLong,
       "--fault \"" + tooLong.substr(0, 60) + "...\": unknown fault \"" + tooLong.substr(0, 60) +
           "...\" (--fault help lists them)"},
  };
}

class SimBadFaultOptions : public ::testing::TestWithParam<BadCase> {};

TEST_P(SimBadFaultOptions, AreRefusedWithOneLineSayingWhatIsWrong) {
  const BadCase& c = GetParam();
  std::string error;
  EXPECT_EQ(ParseSimFault(c.option, error), std::nullopt);
  EXPECT_EQ(error, c.error);
}

INSTANTIATE_TEST_SUITE_P(Faults, SimBadFaultOptions, ::testing::ValuesIn(BadOptions()), ByName{});

TEST(SimFaultHelp, HasALineWithAnExplanationForEveryFault) {
  const std::string help = SimFaultHelp();
  for (const std::string name : {"silent", "cut-replies", "bad-checksum", "bad-readout",
                                 "stuck-cell", "drop-writes", "calibration-ack", "unplug-after",
                                 "unplug-on-write", "plug-after", "replug-after", "block-answers",
                                 "block-answer-ff", "help"}) {
    std::istringstream lines(help);
    std::string line, found;
    while (std::getline(lines, line)) {
      const std::string lead = "  " + name;
      // rfind with position 0 tests whether the line starts with the lead. The character after it
      // must be [, = or a space, so a name that merely begins like another does not count; the
      // size test keeps the index inside the line.
      const bool named = line.rfind(lead, 0) == 0 && line.size() > lead.size() &&
                         std::string("[= ").find(line[lead.size()]) != std::string::npos;
      if (named) found = line;
    }
    ASSERT_FALSE(found.empty()) << name << " is missing from:\n" << help;
    // Two spaces separate the option from its explanation. The search starts behind the name,
    // because the two spaces of the indent would otherwise pass for that gap.
    const auto gap = found.find("  ", 2 + name.size());
    ASSERT_NE(gap, std::string::npos) << found;
    EXPECT_NE(found.find_first_not_of(' ', gap), std::string::npos) << "no explanation: " << found;
  }
}

}  // namespace
}  // namespace tq58::simtest
