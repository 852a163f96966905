// The adapters on the D2XX library, over stand-ins for the library's calls: plain functions on
// one fake library (a table of devices, a journal of the calls with their arguments).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tq58/Clock.h"
#include "tq58/Port.h"
#include "tq58/PortId.h"
#include "adapters/d2xx/D2xxAdapters.h"
#include "adapters/d2xx/D2xxDiagnosis.h"

namespace tq58::test {
namespace {

using d2xx::Dword;
using d2xx::Handle;
using d2xx::Status;
using Ids = std::vector<std::uint32_t>;

struct FakeDevice {
  Dword type = d2xx::TypeFt232R;
  std::string serial;
  Dword locationId = 0;
  Dword flags = 0;
  Status detail = d2xx::Ok;  // FT_GetDeviceInfoDetail's status
  Status open = d2xx::Ok;    // FT_Open's status
};

struct FakeLibrary {
  const Clock* clock = nullptr;
  Status createList = d2xx::Ok;
  std::vector<FakeDevice> devices;
  std::vector<std::string> journal;
  Status setUp = d2xx::Ok;  // the four line set-up calls
  Status write = d2xx::Ok;
  Dword writeShort = 0;  // bytes the write leaves unwritten
  std::string sent;
  Status read = d2xx::Ok;
  std::string incoming;
  std::deque<Dword> unsent;  // FT_GetStatus's transmit queues, the last one stays
  Status getStatus = d2xx::Ok;
  Status getBitMode = d2xx::Ok;
  std::uint8_t pins = 0x0F;  // what FT_GetBitMode reads
  Status setBitMode = d2xx::Ok;
  std::array<int, 64> handles{};
};

FakeLibrary* fake = nullptr;

int Index(Handle handle) {
  return static_cast<int>(static_cast<int*>(handle) - fake->handles.data());
}

std::string At(Handle handle) { return " #" + std::to_string(Index(handle)); }

std::string Now() { return "@" + std::to_string(fake->clock->Now()); }

Status CreateDeviceInfoList(Dword* count) {
  fake->journal.push_back("CreateDeviceInfoList");
  *count = fake->createList == d2xx::Ok ? static_cast<Dword>(fake->devices.size()) : 0;
  return fake->createList;
}

Status GetDeviceInfoDetail(Dword index, Dword* flags, Dword* type, Dword* id, Dword* locationId,
                           void* serialNumber, void* description, Handle* handle) {
  fake->journal.push_back("GetDeviceInfoDetail " + std::to_string(index));
  const FakeDevice& device = fake->devices.at(index);
  if (device.detail != d2xx::Ok) return device.detail;
  *flags = device.flags;
  *type = device.type;
  *id = 0x04036001;
  *locationId = device.locationId;
  // As the library fills them: at most the field's size with its terminating zero.
  std::strncpy(static_cast<char*>(serialNumber), device.serial.c_str(), d2xx::SerialNumberSize - 1);
  std::strncpy(static_cast<char*>(description), "FT232R USB UART", d2xx::DescriptionSize - 1);
  *handle = nullptr;
  return d2xx::Ok;
}

Status Open(int index, Handle* handle) {
  fake->journal.push_back("Open " + std::to_string(index));
  const Status status = fake->devices.at(static_cast<std::size_t>(index)).open;
  if (status == d2xx::Ok) *handle = &fake->handles.at(static_cast<std::size_t>(index));
  return status;
}

Status Close(Handle handle) {
  fake->journal.push_back("Close" + At(handle) + Now());
  return d2xx::Ok;
}

Status Read(Handle handle, void* buffer, Dword count, Dword* received) {
  fake->journal.push_back("Read" + At(handle) + " " + std::to_string(count));
  if (fake->read != d2xx::Ok) return fake->read;
  const std::size_t n = std::min<std::size_t>(count, fake->incoming.size());
  std::memcpy(buffer, fake->incoming.data(), n);
  *received = static_cast<Dword>(n);
  return d2xx::Ok;
}

Status Write(Handle handle, void* buffer, Dword count, Dword* written) {
  fake->journal.push_back("Write" + At(handle) + " " + std::to_string(count));
  fake->sent.assign(static_cast<const char*>(buffer), count);
  *written = count - fake->writeShort;
  return fake->write;
}

Status SetBaudRate(Handle handle, Dword baud) {
  fake->journal.push_back("SetBaudRate" + At(handle) + " " + std::to_string(baud));
  return fake->setUp;
}

Status SetDataCharacteristics(Handle handle, std::uint8_t bits, std::uint8_t stop,
                              std::uint8_t parity) {
  fake->journal.push_back("SetDataCharacteristics" + At(handle) + " " + std::to_string(bits) +
                          " " + std::to_string(stop) + " " + std::to_string(parity));
  return fake->setUp;
}

Status SetFlowControl(Handle handle, std::uint16_t flow, std::uint8_t xon, std::uint8_t xoff) {
  fake->journal.push_back("SetFlowControl" + At(handle) + " " + std::to_string(flow) + " " +
                          std::to_string(xon) + " " + std::to_string(xoff));
  return fake->setUp;
}

Status SetTimeouts(Handle handle, Dword readMs, Dword writeMs) {
  fake->journal.push_back("SetTimeouts" + At(handle) + " " + std::to_string(readMs) + " " +
                          std::to_string(writeMs));
  return fake->setUp;
}

Status GetStatus(Handle handle, Dword* rx, Dword* tx, Dword* events) {
  fake->journal.push_back("GetStatus" + At(handle) + Now());
  if (fake->getStatus != d2xx::Ok) return fake->getStatus;
  *rx = 7;  // never looked at
  *tx = fake->unsent.empty() ? 0 : fake->unsent.front();
  if (fake->unsent.size() > 1) fake->unsent.pop_front();
  *events = 0;
  return d2xx::Ok;
}

Status Purge(Handle handle, Dword mask) {
  fake->journal.push_back("Purge" + At(handle) + " " + std::to_string(mask));
  return d2xx::Ok;
}

Status GetBitMode(Handle handle, std::uint8_t* mode) {
  fake->journal.push_back("GetBitMode" + At(handle));
  if (fake->getBitMode != d2xx::Ok) return fake->getBitMode;
  *mode = fake->pins;
  return d2xx::Ok;
}

Status SetBitMode(Handle handle, std::uint8_t mask, std::uint8_t mode) {
  fake->journal.push_back("SetBitMode" + At(handle) + " " + std::to_string(mask) + " " +
                          std::to_string(mode));
  if (fake->setBitMode != d2xx::Ok) return fake->setBitMode;
  fake->pins = static_cast<std::uint8_t>(mask & 0x0F);
  return d2xx::Ok;
}

D2xxLibrary FakeD2xx() {
  d2xx::Api api;
  api.createDeviceInfoList = CreateDeviceInfoList;
  api.getDeviceInfoDetail = GetDeviceInfoDetail;
  api.open = Open;
  api.close = Close;
  api.read = Read;
  api.write = Write;
  api.setBaudRate = SetBaudRate;
  api.setDataCharacteristics = SetDataCharacteristics;
  api.setFlowControl = SetFlowControl;
  api.setTimeouts = SetTimeouts;
  api.getStatus = GetStatus;
  api.purge = Purge;
  api.getBitMode = GetBitMode;
  api.setBitMode = SetBitMode;
  return {api, "C:\\Windows\\System32\\ftd2xx.dll", "", {}};
}

class D2xxTest : public ::testing::Test {
 protected:
  D2xxTest() {
    state.clock = &clock;
    fake = &state;
  }
  ~D2xxTest() override { fake = nullptr; }

  // The journal without the listing's calls, from `from` on.
  std::vector<std::string> Calls(std::size_t from = 0) const {
    std::vector<std::string> calls;
    for (std::size_t i = from; i < state.journal.size(); ++i)
      if (state.journal[i] != "CreateDeviceInfoList" &&
          state.journal[i].rfind("GetDeviceInfoDetail", 0) != 0)
        calls.push_back(state.journal[i]);
    return calls;
  }
  std::ptrdiff_t Count(const std::string& prefix) const {
    return std::count_if(state.journal.begin(), state.journal.end(),
                         [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
  }
  // An FT232R adapter with that serial number, open.
  std::unique_ptr<OpenPort> OpenOne() {
    state.devices = {{d2xx::TypeFt232R, "A50285BI"}};
    auto port = adapters.Open(PortIdFromText("A50285BI"), 2400);
    state.journal.clear();
    return port;
  }

  FakeLibrary state;
  VirtualClock clock;
  std::ostringstream diagnostics;
  D2xxAdapters adapters{clock, FakeD2xx(), &diagnostics};
};

TEST_F(D2xxTest, ListKeepsTheLibrarysOrderWithoutGapsUpToMax) {
  state.devices = {
      {d2xx::TypeFt232R, "A1"},
      {6, "FT2232H1"},                                 // another chip
      {d2xx::TypeFtX, "C1", 0, 0, d2xx::IoError},      // its details fail
      {d2xx::TypeFtX, "", 0x1234},                     // no serial number
      {d2xx::TypeFt232R, "A2"},
  };
  // The serial number's PortId is the one the USB backend gives the same adapter.
  const Ids all = {PortIdFromText("A1"), D2xxPortId("", 0x1234), PortIdFromText("A2")};
  EXPECT_NE(all[1], D2xxPortId("", 0x1235));
  EXPECT_NE(all[1], PortIdFromText(""));
  struct Case {
    int max;
    std::ptrdiff_t count;
    std::ptrdiff_t detailCalls;  // the list stops asking once it is full
  };
  for (const Case& c : {Case{8, 3, 5}, Case{3, 3, 5}, Case{2, 2, 4}, Case{1, 1, 1}, Case{0, 0, 0}}) {
    state.journal.clear();
    EXPECT_EQ(adapters.List(c.max), Ids(all.begin(), all.begin() + c.count)) << c.max;
    EXPECT_EQ(Count("GetDeviceInfoDetail"), c.detailCalls) << c.max;
  }
  state.createList = d2xx::IoError;  // a list that cannot be made lists none
  state.journal.clear();
  EXPECT_EQ(adapters.List(8), Ids{});
  EXPECT_EQ(Count("GetDeviceInfoDetail"), 0);
}

TEST_F(D2xxTest, OpenLooksAmongTheFirst20AndSetsUpTheLineInOrder) {
  state.devices.push_back({8, "FT232H01"});
  for (int i = 0; i <= OpenAdapterCapacity; ++i)
    state.devices.push_back({d2xx::TypeFt232R, "S" + std::to_string(i)});
  state.devices.push_back({d2xx::TypeFtX, "S3"});  // the same PortId again: the first opens
  state.setUp = d2xx::IoError;                     // not checked

  auto port = adapters.Open(PortIdFromText("S19"), 2400);  // the 20th listed
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"Open 20", "SetBaudRate #20 2400",
                                                "SetDataCharacteristics #20 8 0 0",
                                                "SetFlowControl #20 0 0 0",
                                                "SetTimeouts #20 1500 0"}));
  port.reset();
  EXPECT_EQ(state.journal.back().rfind("Close #20", 0), 0u);

  for (const char* serial : {"S20", "FT232H01", "NOTHERE"}) {  // the 21st, another chip, none
    state.journal.clear();
    EXPECT_EQ(adapters.Open(PortIdFromText(serial), 2400), nullptr) << serial;
    EXPECT_EQ(Count("Open"), 0) << serial;
    EXPECT_EQ(Count("GetDeviceInfoDetail"), 21) << serial;  // up to the 20th taken
    // Not attached: the caller says so itself, in its own words.
    EXPECT_EQ(adapters.LastOpenHint(), "") << serial;
  }
  state.journal.clear();
  port = adapters.Open(PortIdFromText("S3"), 9600);
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(Calls().at(0), "Open 4");
  EXPECT_EQ(Calls().at(1), "SetBaudRate #4 9600");
  EXPECT_EQ(diagnostics.str(), "");
}

TEST_F(D2xxTest, AFailedOpenSaysWhyPerThreadUntilTheNextList) {
  struct Case {
    Dword flags;
    Status open;
    const char* why;
  };
  for (const Case& c : {Case{d2xx::FlagOpened, d2xx::DeviceNotOpened, "open in another program"},
                        Case{d2xx::FlagOpened, d2xx::IoError, "open in another program"},
                        Case{0, d2xx::DeviceNotFound, "went away"},
                        Case{0, d2xx::DeviceNotOpened, "another program may have it"},
                        Case{0, d2xx::IoError, "it does not open (D2XX status 4)"}}) {
    diagnostics.str("");
    state.devices = {{d2xx::TypeFtX, "FTX1", 0, c.flags, d2xx::Ok, c.open}};
    bool openedThere = true;
    std::string otherThread;
    std::thread([&] {
      openedThere = adapters.Open(PortIdFromText("FTX1"), 2400) != nullptr;
      otherThread = adapters.LastOpenHint();
    }).join();
    EXPECT_FALSE(openedThere);
    EXPECT_EQ(adapters.LastOpenHint(), "") << c.why;  // this thread opened nothing
    EXPECT_EQ(adapters.Open(PortIdFromText("FTX1"), 2400), nullptr);
    const std::string hint = adapters.LastOpenHint();
    EXPECT_EQ(hint, otherThread);
    EXPECT_EQ(hint.rfind("adapter " + std::to_string(PortIdFromText("FTX1")) +
                             " (FT-X, serial FTX1): ",
                         0),
              0u)
        << hint;
    EXPECT_NE(hint.find(c.why), std::string::npos) << hint;
    EXPECT_NE(hint.find(" -- fix: "), std::string::npos) << hint;
    EXPECT_EQ(diagnostics.str(), "tq58: " + hint + "\ntq58: " + hint + "\n");
    adapters.List(4);
    EXPECT_EQ(adapters.LastOpenHint(), "");

    // In the session's language: German for tq58ctl --lang de, its texts as they stand.
    Catalogue german;
    german.UseLanguage("de");
    D2xxAdapters inGerman{clock, FakeD2xx(), nullptr, german};
    EXPECT_EQ(inGerman.Open(PortIdFromText("FTX1"), 2400), nullptr);
    EXPECT_EQ(inGerman.LastOpenHint().rfind(
                  "Adapter " + std::to_string(PortIdFromText("FTX1")) + " (FT-X, Seriennummer FTX1): ",
                  0),
              0u)
        << inGerman.LastOpenHint();
    EXPECT_NE(inGerman.LastOpenHint().find(" -- Abhilfe: "), std::string::npos);
  }
}

TEST_F(D2xxTest, WriteAndReadAnswerAsTheLibraryReports) {
  auto port = OpenOne();
  ASSERT_NE(port, nullptr);
  const std::uint8_t frame[5] = {0x55, 0x01, 0x02, 0x03, 0xAA};
  struct WriteCase {
    Status status;
    Dword writeShort;
    int result;
  };
  for (const WriteCase& c : {WriteCase{d2xx::Ok, 0, 0}, WriteCase{d2xx::IoError, 0, -1},
                             WriteCase{d2xx::Ok, 2, -2}, WriteCase{d2xx::IoError, 5, -2}}) {
    state.write = c.status;
    state.writeShort = c.writeShort;
    state.journal.clear();
    EXPECT_EQ(port->Write(frame, 5), c.result) << c.status << " short " << c.writeShort;
    EXPECT_EQ(state.journal, std::vector<std::string>{"Write #0 5"});
    EXPECT_EQ(state.sent, std::string("\x55\x01\x02\x03\xAA", 5));
  }
  struct ReadCase {
    Status status;
    const char* incoming;
    int result;
  };
  for (const ReadCase& c : {ReadCase{d2xx::Ok, "abc", 3}, ReadCase{d2xx::Ok, "abcdefg", 5},
                            ReadCase{d2xx::Ok, "", 0}, ReadCase{d2xx::IoError, "abc", -1}}) {
    state.read = c.status;
    state.incoming = c.incoming;
    state.journal.clear();
    std::array<std::uint8_t, 8> buffer{};
    EXPECT_EQ(port->Read(buffer.data(), 5), c.result) << c.incoming;
    EXPECT_EQ(state.journal, std::vector<std::string>{"Read #0 5"});
    if (c.result > 0) {
      EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + c.result),
                std::string(c.incoming, static_cast<std::size_t>(c.result)));
    }
  }
  state.journal.clear();
  port->Purge();
  state.unsent = {42};
  EXPECT_EQ(port->Unsent(), 42u);
  state.getStatus = d2xx::IoError;
  EXPECT_EQ(port->Unsent(), std::nullopt);
  EXPECT_EQ(state.journal.front(), "Purge #0 3");
  state.getStatus = d2xx::Ok;
  state.unsent = {0};
}

TEST_F(D2xxTest, DriveCbusChangesOnlyTheSelectedLinesOfTheLevelsRead) {
  auto port = OpenOne();
  ASSERT_NE(port, nullptr);
  state.pins = 0x0F;
  struct Case {
    std::uint8_t change;
    int mask;  // what FT_SetBitMode gets
  };
  // CBUS3 low, CBUS2 low, both high again, CBUS3 low: the others keep the levels read.
  for (const Case& c : {Case{0x80, 0xF7}, Case{0x40, 0xF3}, Case{0xCC, 0xFF}, Case{0x80, 0xF7}}) {
    state.journal.clear();
    EXPECT_TRUE(port->DriveCbus(c.change)) << int{c.change};
    EXPECT_EQ(state.journal, (std::vector<std::string>{
                                 "GetBitMode #0", "SetBitMode #0 " + std::to_string(c.mask) + " 32"}))
        << int{c.change};
  }
  // The levels come from the chip each time, not from what was last set.
  state.pins = 0x05;
  state.journal.clear();
  EXPECT_TRUE(port->DriveCbus(0x88));
  EXPECT_EQ(state.journal.back(), "SetBitMode #0 253 32");  // 0xFD

  state.getBitMode = d2xx::IoError;  // levels unknown: nothing set
  state.journal.clear();
  EXPECT_FALSE(port->DriveCbus(0x80));
  EXPECT_EQ(state.journal, std::vector<std::string>{"GetBitMode #0"});
  state.getBitMode = d2xx::Ok;
  state.setBitMode = d2xx::IoError;
  EXPECT_FALSE(port->DriveCbus(0x80));
}

TEST_F(D2xxTest, ClosingDrainsTheTransmitQueueAndPausesBeforeFtClose) {
  struct Case {
    std::deque<Dword> unsent;
    Status getStatus;
    std::ptrdiff_t queries;
    Millis closeAt;
  };
  for (const Case& c : {Case{{3, 2, 0}, d2xx::Ok, 3, 2 * CloseDrainPollMs + CloseSettlePauseMs},
                        Case{{0}, d2xx::Ok, 1, CloseSettlePauseMs},
                        Case{{3}, d2xx::IoError, 1, CloseSettlePauseMs},  // gone: no waiting
                        Case{{1}, d2xx::Ok, CloseDrainLimitMs / CloseDrainPollMs + 1,
                             CloseDrainLimitMs + CloseSettlePauseMs}}) {  // stuck: bounded
    auto port = OpenOne();
    ASSERT_NE(port, nullptr);
    const Millis start = clock.Now();
    state.unsent = c.unsent;
    state.getStatus = c.getStatus;
    port.reset();
    EXPECT_EQ(Count("GetStatus"), c.queries) << c.closeAt;
    EXPECT_EQ(state.journal.back(), "Close #0@" + std::to_string(start + c.closeAt));
    EXPECT_EQ(Count("Close"), 1);
    state.getStatus = d2xx::Ok;
  }
}

TEST_F(D2xxTest, PollBusEventsListsEverySecondAndComparesWithTheLastList) {
  state.devices = {{d2xx::TypeFt232R, "A1"}, {6, "OTHER"}};
  using Kind = BusEvent::Kind;
  EXPECT_EQ(adapters.PollBusEvents(), std::vector<BusEvent>{});  // the bus as it is
  state.devices.push_back({d2xx::TypeFtX, "B1"});
  clock.Sleep(BusListIntervalMs - 1);
  state.journal.clear();
  EXPECT_EQ(adapters.PollBusEvents(), std::vector<BusEvent>{});  // not due: no listing
  EXPECT_EQ(Count("CreateDeviceInfoList"), 0);
  clock.Sleep(1);
  EXPECT_EQ(adapters.PollBusEvents(),
            (std::vector<BusEvent>{{Kind::Arrived, PortIdFromText("B1")}}));
  state.devices.erase(state.devices.begin());
  state.createList = d2xx::IoError;  // a failed list says nothing ...
  clock.Sleep(BusListIntervalMs);
  EXPECT_EQ(adapters.PollBusEvents(), std::vector<BusEvent>{});
  state.createList = d2xx::Ok;  // ... and is made again at once
  EXPECT_EQ(adapters.PollBusEvents(),
            (std::vector<BusEvent>{{Kind::Left, PortIdFromText("A1")}}));
}

TEST_F(D2xxTest, DoctorNamesTheLibraryEachAdaptersFindingThenTheReadyOnes) {
  state.devices = {{d2xx::TypeFt232R, "A1"},
                   {d2xx::TypeFtX, "B1", 0, d2xx::FlagOpened, d2xx::Ok, d2xx::DeviceNotOpened},
                   {7, "FT4232H1"}};
  const D2xxLibrary library = FakeD2xx();
  const D2xxDiagnosis diagnosis = DiagnoseD2xx(library);
  const std::string a1 = std::to_string(PortIdFromText("A1"));
  const std::string through = "the D2XX library C:\\Windows\\System32\\ftd2xx.dll";
  ASSERT_EQ(diagnosis.lines.size(), 3u);
  EXPECT_NE(diagnosis.lines[0].find("(FT-X, serial B1): it is open in another program"),
            std::string::npos);
  EXPECT_EQ(diagnosis.lines[1].rfind("FTDI device FT4232H (serial FT4232H1): ", 0), 0u);
  EXPECT_EQ(diagnosis.lines[2],
            "ready: adapter " + a1 + " (FT232R, serial A1): it opens through " + through);
  for (std::size_t i = 0; i < 2; ++i)
    EXPECT_NE(diagnosis.lines[i].find(" -- fix: "), std::string::npos) << diagnosis.lines[i];
  EXPECT_EQ(diagnosis.listed, (Ids{PortIdFromText("A1"), PortIdFromText("B1")}));
  EXPECT_TRUE(diagnosis.Ready(PortIdFromText("A1")));
  EXPECT_FALSE(diagnosis.Ready(PortIdFromText("B1")));
  // It opens and closes; no line set-up, no CBUS.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"Open 0", "Close #0@0", "Open 1"}));

  state.devices = {{6, "FT2232H1"}};
  EXPECT_EQ(DiagnoseD2xx(library).lines.at(0).rfind(
                "no FT232R or FT-X adapter is attached (" + through +
                    " lists other chips only) -- fix: ",
                0),
            0u);
  state.devices.clear();
  EXPECT_EQ(DiagnoseD2xx(library).lines,
            std::vector<std::string>{"no FTDI adapter is attached (" + through +
                                     " lists none) -- fix: plug the adapter in and check that "
                                     "the Device Manager lists it as a USB Serial Converter"});
}

// A library the loader could not load, as it says so.
D2xxLibrary Missing() {
  D2xxLibrary library;
  library.problem =
      "die Bibliothek des Adaptertreibers %s lässt sich nicht laden (Windows-Fehler %lu)";
  library.problemArgs = {std::string("ftd2xx.dll"), 126LL};
  return library;
}

// In tq58ctl's German every line of the diagnosis reads in German; by default (above) in
// English.
TEST_F(D2xxTest, DoctorSaysItInGermanWithTheGermanTexts) {
  Catalogue german;
  german.UseLanguage("de");
  const D2xxLibrary library = FakeD2xx();
  const std::string a1 = std::to_string(PortIdFromText("A1"));
  const std::string through = "die D2XX-Bibliothek C:\\Windows\\System32\\ftd2xx.dll";
  const struct {
    std::vector<FakeDevice> devices;
    std::vector<std::string> lines;  // their beginnings
  } cases[] = {
      {{{d2xx::TypeFt232R, "A1"},
        {d2xx::TypeFtX, "B1", 0, d2xx::FlagOpened, d2xx::Ok, d2xx::DeviceNotOpened},
        {7, "FT4232H1"}},
       {"Adapter " + std::to_string(PortIdFromText("B1")) +
            " (FT-X, Seriennummer B1): er ist in einem anderen Programm geöffnet (D2XX-Status 3) "
            "-- Abhilfe: das Programm schließen",
        "FTDI-Gerät FT4232H (Seriennummer FT4232H1): TQ58-Manager verwendet diesen Chip nicht",
        "bereit: Adapter " + a1 + " (FT232R, Seriennummer A1): er öffnet über " + through}},
      {{}, {"kein FTDI-Adapter angeschlossen (" + through + " listet keinen) -- Abhilfe: "}},
  };
  for (const auto& c : cases) {
    state.devices = c.devices;
    const std::vector<std::string> lines = DiagnoseD2xx(library, german).lines;
    ASSERT_EQ(lines.size(), c.lines.size()) << ::testing::PrintToString(lines);
    for (std::size_t i = 0; i < lines.size(); ++i)
      EXPECT_EQ(lines[i].rfind(c.lines[i], 0), 0u) << lines[i];
  }
  EXPECT_EQ(DiagnoseD2xx(Missing(), german).lines.at(0).rfind(
                "die Bibliothek des Adaptertreibers ftd2xx.dll lässt sich nicht laden "
                "(Windows-Fehler 126), daher kann kein Adapter benutzt werden -- Abhilfe: FTDIs "
                "D2XX-Treiber für Windows installieren",
                0),
            0u);
}

TEST_F(D2xxTest, WithoutTheLibraryNothingListsAndOpenAndDoctorSayInstallTheDriver) {
  const D2xxLibrary missing = Missing();
  D2xxAdapters none(clock, missing, &diagnostics);
  EXPECT_EQ(none.List(OpenAdapterCapacity), Ids{});
  EXPECT_EQ(none.Open(PortIdFromText("A1"), 2400), nullptr);
  const std::string hint = none.LastOpenHint();
  EXPECT_EQ(hint.rfind("the adapter driver's library ftd2xx.dll cannot be loaded (Windows error "
                       "126), ",
                       0),
            0u)
      << hint;
  EXPECT_NE(hint.find(" -- fix: install FTDI's D2XX driver"), std::string::npos) << hint;
  EXPECT_EQ(diagnostics.str(), "tq58: " + hint + "\n");
  EXPECT_EQ(none.PollBusEvents(), std::vector<BusEvent>{});
  // In the session's language.
  Catalogue german;
  german.UseLanguage("de");
  D2xxAdapters inGerman(clock, missing, nullptr, german);
  EXPECT_EQ(inGerman.Open(PortIdFromText("A1"), 2400), nullptr);
  EXPECT_EQ(inGerman.LastOpenHint(), D2xxLibraryMissingHint(missing, german));
  EXPECT_NE(inGerman.LastOpenHint(), hint);
  const D2xxDiagnosis diagnosis = DiagnoseD2xx(missing);
  EXPECT_EQ(diagnosis.lines, std::vector<std::string>{hint});
  EXPECT_TRUE(diagnosis.ready.empty());
  EXPECT_TRUE(state.journal.empty());
}

}  // namespace
}  // namespace tq58::test
