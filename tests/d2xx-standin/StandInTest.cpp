// The stand-in ftd2xx.dll on its own, loaded as the program loads the library (LoadLibraryW,
// GetProcAddress by the calls' names): its list of the simulated adapters, opening by index,
// a version query's frames over the line once it is set up, the CBUS lines, the queues, and
// the status of a call on a handle it does not know.

#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "D2xxApi.h"

namespace {

namespace d2xx = tq58::d2xx;
using d2xx::Dword;
using d2xx::Handle;
using d2xx::Status;

constexpr Status InvalidParameter = 6;

std::wstring Wide(const std::string& text) {
  std::wstring wide(text.size(), L'\0');
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                    wide.data(), static_cast<int>(wide.size()));
  wide.resize(static_cast<std::size_t>(n > 0 ? n : 0));
  return wide;
}

// The library loaded afresh for each case (its adapters are made at its first call), with the
// environment variable that sets their number as the case wants it.
class StandIn : public ::testing::Test {
 protected:
  void TearDown() override {
    for (Handle h : open_) api_.close(h);
    if (library_ != nullptr) FreeLibrary(library_);
    SetEnvironmentVariableW(L"TQ58_STANDIN_ADAPTERS", nullptr);
  }

  // Loads the library; false (and the case failed) when it or one of its calls is missing.
  bool Load(const wchar_t* adapters = nullptr) {
    SetEnvironmentVariableW(L"TQ58_STANDIN_ADAPTERS", adapters);
    library_ = LoadLibraryW(Wide(TQ58_STANDIN_DLL).c_str());
    if (library_ == nullptr) {
      ADD_FAILURE() << "cannot load " << TQ58_STANDIN_DLL << ": error " << GetLastError();
      return false;
    }
    return Take(api_.createDeviceInfoList, "FT_CreateDeviceInfoList") &&
           Take(api_.getDeviceInfoDetail, "FT_GetDeviceInfoDetail") && Take(api_.open, "FT_Open") &&
           Take(api_.close, "FT_Close") && Take(api_.read, "FT_Read") &&
           Take(api_.write, "FT_Write") && Take(api_.setBaudRate, "FT_SetBaudRate") &&
           Take(api_.setDataCharacteristics, "FT_SetDataCharacteristics") &&
           Take(api_.setFlowControl, "FT_SetFlowControl") &&
           Take(api_.setTimeouts, "FT_SetTimeouts") && Take(api_.getStatus, "FT_GetStatus") &&
           Take(api_.purge, "FT_Purge") && Take(api_.getBitMode, "FT_GetBitMode") &&
           Take(api_.setBitMode, "FT_SetBitMode");
  }

  template <typename Fn>
  bool Take(Fn& fn, const char* name) {
    fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(library_, name)));
    EXPECT_NE(fn, nullptr) << name << " is not exported";
    return fn != nullptr;
  }

  struct Detail {
    Status status = 99;
    Dword flags = 0, type = 0, id = 0, location = 0;
    std::string serial, description;
    Handle handle = nullptr;
  };
  Detail DetailOf(Dword index) const {
    Detail d;
    std::array<char, d2xx::SerialNumberSize> serial{};
    std::array<char, d2xx::DescriptionSize> description{};
    d.status = api_.getDeviceInfoDetail(index, &d.flags, &d.type, &d.id, &d.location,
                                        serial.data(), description.data(), &d.handle);
    d.serial = serial.data();
    d.description = description.data();
    return d;
  }

  // Opened by index and set up as the program sets up the device's line; nullptr on failure.
  Handle OpenForTheDevice(int index) {
    Handle h = nullptr;
    EXPECT_EQ(api_.open(index, &h), d2xx::Ok);
    if (h == nullptr) return nullptr;
    open_.push_back(h);
    EXPECT_EQ(api_.setBaudRate(h, 2400), d2xx::Ok);
    EXPECT_EQ(api_.setDataCharacteristics(h, d2xx::Bits8, d2xx::StopBits1, d2xx::ParityNone),
              d2xx::Ok);
    EXPECT_EQ(api_.setFlowControl(h, d2xx::FlowNone, 0, 0), d2xx::Ok);
    EXPECT_EQ(api_.setTimeouts(h, 1500, 0), d2xx::Ok);
    return h;
  }

  void Closed(Handle h) {
    for (auto it = open_.begin(); it != open_.end(); ++it)
      if (*it == h) {
        open_.erase(it);
        return;
      }
  }

  // CBUS3 high and a rising edge on CBUS2: the device restarts in its configuration mode, and
  // hears its line after its boot time, which a read on the quiet line lets pass.
  void IntoConfiguration(Handle h) {
    ASSERT_EQ(api_.setBitMode(h, 0xF0 | 0x08, d2xx::BitModeCbus), d2xx::Ok);  // CBUS2 low
    ASSERT_EQ(api_.setBitMode(h, 0xF0 | 0x0C, d2xx::BitModeCbus), d2xx::Ok);  // CBUS2 high
    ASSERT_EQ(api_.setTimeouts(h, 100, 0), d2xx::Ok);
    std::uint8_t byte = 0;
    Dword received = 99;
    ASSERT_EQ(api_.read(h, &byte, 1, &received), d2xx::Ok);
    EXPECT_EQ(received, 0u) << "the device spoke unasked";
    ASSERT_EQ(api_.setTimeouts(h, 1500, 0), d2xx::Ok);
  }

  // The version query's frame: parameter 0x02, command 0xFF, their sum.
  static constexpr std::array<std::uint8_t, 3> VersionFrame{0x02, 0xFF, 0x01};

  // Writes the version frame and reads up to `want` bytes: what came.
  std::vector<std::uint8_t> VersionExchange(Handle h, Dword want) {
    std::array<std::uint8_t, 3> frame = VersionFrame;
    Dword written = 0;
    EXPECT_EQ(api_.write(h, frame.data(), 3, &written), d2xx::Ok);
    EXPECT_EQ(written, 3u);
    std::vector<std::uint8_t> bytes(want);
    Dword received = 0;
    EXPECT_EQ(api_.read(h, bytes.data(), want, &received), d2xx::Ok);
    bytes.resize(received);
    return bytes;
  }

  d2xx::Api api_;
  HMODULE library_ = nullptr;
  std::vector<Handle> open_;
};

TEST_F(StandIn, ListsTheSimulatedAdaptersWithTheirPortIds) {
  const struct {
    const wchar_t* variable;
    Dword adapters;
  } cases[] = {{nullptr, 2}, {L"3", 3}, {L"0", 0}, {L"x", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variable == nullptr ? "unset" : std::string(c.variable, c.variable + 1));
    ASSERT_TRUE(Load(c.variable));
    Dword count = 99;
    ASSERT_EQ(api_.createDeviceInfoList(&count), d2xx::Ok);
    EXPECT_EQ(count, c.adapters);
    for (Dword i = 0; i < count; ++i) {
      const Detail d = DetailOf(i);
      EXPECT_EQ(d.status, d2xx::Ok);
      EXPECT_EQ(d.type, d2xx::TypeFt232R);
      EXPECT_EQ(d.location, i + 1);
      EXPECT_EQ(d.serial, "TQ58SIM" + std::to_string(i + 1));
      EXPECT_FALSE(d.description.empty());
      EXPECT_EQ(d.flags, 0u) << "not open";
      EXPECT_EQ(d.handle, nullptr);
    }
    EXPECT_EQ(DetailOf(count).status, d2xx::DeviceNotFound);
    FreeLibrary(library_);
    library_ = nullptr;
  }
}

TEST_F(StandIn, OpensByIndexOnceAtATime) {
  ASSERT_TRUE(Load());
  Dword count = 0;
  ASSERT_EQ(api_.createDeviceInfoList(&count), d2xx::Ok);
  ASSERT_EQ(count, 2u);

  Handle second = nullptr;
  ASSERT_EQ(api_.open(1, &second), d2xx::Ok);
  ASSERT_NE(second, nullptr);
  open_.push_back(second);
  const Detail d = DetailOf(1);
  EXPECT_EQ(d.flags & 1, 1u) << "listed as open";
  EXPECT_EQ(d.handle, second);
  EXPECT_EQ(DetailOf(0).flags & 1, 0u);

  Handle again = nullptr;
  EXPECT_NE(api_.open(1, &again), d2xx::Ok) << "an adapter opens once at a time";
  EXPECT_EQ(again, nullptr);
  Handle none = nullptr;
  EXPECT_EQ(api_.open(2, &none), d2xx::DeviceNotFound);
  EXPECT_EQ(api_.open(-1, &none), d2xx::DeviceNotFound);

  // Closed, it opens again, as a new handle's adapter.
  ASSERT_EQ(api_.close(second), d2xx::Ok);
  Closed(second);
  Handle reopened = nullptr;
  ASSERT_EQ(api_.open(1, &reopened), d2xx::Ok);
  open_.push_back(reopened);
  EXPECT_EQ(DetailOf(1).flags & 1, 1u);
}

TEST_F(StandIn, TheDeviceAnswersTheVersionQueryOnceTheLineIsSetUp) {
  ASSERT_TRUE(Load());
  const Handle h = OpenForTheDevice(0);
  ASSERT_NE(h, nullptr);
  IntoConfiguration(h);
  // The echo, then the firmware version (13), the device ID of port ID 1 (0x1234), the
  // required tool version (13) and their sum.
  const std::vector<std::uint8_t> expected{0x02, 0xFF, 0x01, 13, 0x12, 0x34, 13,
                                           static_cast<std::uint8_t>(13 + 0x12 + 0x34 + 13)};
  EXPECT_EQ(VersionExchange(h, 8), expected);

  // Asked for more than comes, the read returns what came once its time-out has run out.
  EXPECT_EQ(VersionExchange(h, 10), expected);

  // Nothing is left waiting or unsent.
  Dword rx = 99, tx = 99, events = 99;
  ASSERT_EQ(api_.getStatus(h, &rx, &tx, &events), d2xx::Ok);
  EXPECT_EQ(rx, 0u);
  EXPECT_EQ(tx, 0u);
}

TEST_F(StandIn, AtTheChipsOwnBaudRateTheDeviceHearsNothing) {
  ASSERT_TRUE(Load());
  Handle h = nullptr;
  ASSERT_EQ(api_.open(0, &h), d2xx::Ok);
  open_.push_back(h);
  IntoConfiguration(h);
  // Opened at 9600 baud: the device hears noise and keeps quiet, no echo.
  EXPECT_TRUE(VersionExchange(h, 8).empty());
  // The line set up, the same frame is answered.
  ASSERT_EQ(api_.setBaudRate(h, 2400), d2xx::Ok);
  EXPECT_EQ(VersionExchange(h, 8).size(), 8u);
  // A line the device does not understand: 7 data bits.
  ASSERT_EQ(api_.setDataCharacteristics(h, 7, d2xx::StopBits1, d2xx::ParityNone), d2xx::Ok);
  EXPECT_TRUE(VersionExchange(h, 8).empty());
  EXPECT_EQ(api_.setDataCharacteristics(h, 9, d2xx::StopBits1, d2xx::ParityNone),
            InvalidParameter);
}

TEST_F(StandIn, BitModeKeepsTheLevelsOfTheCbusLines) {
  ASSERT_TRUE(Load());
  const Handle h = OpenForTheDevice(0);
  ASSERT_NE(h, nullptr);
  const struct {
    std::uint8_t mask;
    std::uint8_t levels;  // as FT_GetBitMode reads them then
  } steps[] = {
      {0xF0 | 0x0C, 0x0C},
      {0xF0 | 0x04, 0x04},
      {0xF0 | 0x0B, 0x0B},
      {0x30 | 0x00, 0x0C},  // CBUS2 and CBUS3 inputs: they read high
  };
  for (const auto& s : steps) {
    ASSERT_EQ(api_.setBitMode(h, s.mask, d2xx::BitModeCbus), d2xx::Ok);
    std::uint8_t levels = 0xFF;
    ASSERT_EQ(api_.getBitMode(h, &levels), d2xx::Ok);
    EXPECT_EQ(levels, s.levels) << "after mask 0x" << std::hex << int{s.mask};
  }
  // Another bit mode than CBUS bit-bang (or its reset) fails and changes nothing.
  EXPECT_NE(api_.setBitMode(h, 0xF0, 0x01), d2xx::Ok);
  std::uint8_t levels = 0xFF;
  ASSERT_EQ(api_.getBitMode(h, &levels), d2xx::Ok);
  EXPECT_EQ(levels, 0x0C);
}

TEST_F(StandIn, PurgeDropsWhatCame) {
  ASSERT_TRUE(Load());
  const Handle h = OpenForTheDevice(0);
  const Handle other = OpenForTheDevice(1);
  ASSERT_NE(h, nullptr);
  ASSERT_NE(other, nullptr);
  IntoConfiguration(h);
  std::array<std::uint8_t, 3> frame = VersionFrame;
  Dword written = 0;
  ASSERT_EQ(api_.write(h, frame.data(), 3, &written), d2xx::Ok);
  // The other adapter's device keeps quiet; its read's time-out lets the line time pass that
  // the echo and the reply need to arrive (the adapters share the stand-in's time).
  std::uint8_t byte = 0;
  Dword received = 99;
  ASSERT_EQ(api_.setTimeouts(other, 100, 0), d2xx::Ok);
  ASSERT_EQ(api_.read(other, &byte, 1, &received), d2xx::Ok);
  ASSERT_EQ(received, 0u);

  Dword rx = 0, tx = 99, events = 0;
  ASSERT_EQ(api_.getStatus(h, &rx, &tx, &events), d2xx::Ok);
  EXPECT_EQ(rx, 8u) << "the echo and the reply wait";
  EXPECT_EQ(tx, 0u);
  ASSERT_EQ(api_.purge(h, d2xx::PurgeRx | d2xx::PurgeTx), d2xx::Ok);
  ASSERT_EQ(api_.getStatus(h, &rx, &tx, &events), d2xx::Ok);
  EXPECT_EQ(rx, 0u);
  ASSERT_EQ(api_.setTimeouts(h, 100, 0), d2xx::Ok);
  ASSERT_EQ(api_.read(h, &byte, 1, &received), d2xx::Ok);
  EXPECT_EQ(received, 0u);
}

TEST_F(StandIn, AHandleItDoesNotKnowIsInvalid) {
  ASSERT_TRUE(Load());
  Handle closed = nullptr;
  ASSERT_EQ(api_.open(0, &closed), d2xx::Ok);
  ASSERT_EQ(api_.close(closed), d2xx::Ok);
  int stranger = 0;
  for (Handle h : {Handle{nullptr}, Handle{&stranger}, closed}) {
    std::uint8_t byte = 0x55;
    Dword n = 0, rx = 0, tx = 0, events = 0;
    EXPECT_EQ(api_.close(h), d2xx::InvalidHandle);
    EXPECT_EQ(api_.read(h, &byte, 1, &n), d2xx::InvalidHandle);
    EXPECT_EQ(api_.write(h, &byte, 1, &n), d2xx::InvalidHandle);
    EXPECT_EQ(api_.setBaudRate(h, 2400), d2xx::InvalidHandle);
    EXPECT_EQ(api_.setDataCharacteristics(h, 8, 0, 0), d2xx::InvalidHandle);
    EXPECT_EQ(api_.setFlowControl(h, 0, 0, 0), d2xx::InvalidHandle);
    EXPECT_EQ(api_.setTimeouts(h, 1500, 0), d2xx::InvalidHandle);
    EXPECT_EQ(api_.getStatus(h, &rx, &tx, &events), d2xx::InvalidHandle);
    EXPECT_EQ(api_.purge(h, 3), d2xx::InvalidHandle);
    EXPECT_EQ(api_.getBitMode(h, &byte), d2xx::InvalidHandle);
    EXPECT_EQ(api_.setBitMode(h, 0xF0, d2xx::BitModeCbus), d2xx::InvalidHandle);
  }
}

}  // namespace
