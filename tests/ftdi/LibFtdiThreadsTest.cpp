// LibFtdi from several threads at once: the bus calls (list, open, bus events, the open's
// hint) come from every thread and reach the USB side one at a time, while each thread's
// open port reads and writes its own adapter.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

#include "FakeUsb.h"
#include "tq58/Clock.h"
#include "tq58/Port.h"
#include "adapters/libftdi/DeviceIdentity.h"
#include "adapters/libftdi/LibFtdi.h"

namespace tq58::test {
namespace {

// The bus, which keeps state of its own between calls, as libusb's scanning context does:
// counts every call that begins while another is still inside.
class OneAtATime final : public UsbBackend {
 public:
  explicit OneAtATime(std::unique_ptr<FakeBus> bus) : bus_(std::move(bus)) {}

  int Enumerate(std::vector<UsbDeviceInfo>& devices) override {
    const Inside inside(*this);
    return bus_->Enumerate(devices);
  }
  UsbOpenResult Open(const UsbDeviceInfo& device) override {
    const Inside inside(*this);
    return bus_->Open(device);
  }
  UsbDeviceUse Use(const UsbDeviceInfo& device) override {
    const Inside inside(*this);
    return bus_->Use(device);
  }
  std::string InstalledAccessRule() override {
    const Inside inside(*this);
    return bus_->InstalledAccessRule();
  }
  bool WatchBus() override {
    const Inside inside(*this);
    return bus_->WatchBus();
  }
  bool BusChanged() override {
    const Inside inside(*this);
    return bus_->BusChanged();
  }

  std::atomic<int> calls{0};
  std::atomic<int> overlaps{0};

 private:
  class Inside {
   public:
    explicit Inside(OneAtATime& bus) : bus_(bus) {
      ++bus_.calls;
      if (bus_.inside_.fetch_add(1) != 0) ++bus_.overlaps;
      std::this_thread::yield();  // stays inside a little, for another thread to come in
    }
    ~Inside() { --bus_.inside_; }
    Inside(const Inside&) = delete;
    Inside& operator=(const Inside&) = delete;

   private:
    OneAtATime& bus_;
  };

  std::unique_ptr<FakeBus> bus_;
  std::atomic<int> inside_{0};
};

TEST(LibFtdiThreadsTest, BusCallsFromEveryThreadComeOneAtATimeWhilePortsRunSideBySide) {
  constexpr std::size_t Threads = 4;
  constexpr int Rounds = 25;
  VirtualClock clock{10'000};
  auto fake = std::make_unique<FakeBus>(clock);
  const char* serials[Threads] = {"A50285BI", "A50285BJ", "FTX00002", "FTX00003"};
  std::vector<std::shared_ptr<FakeChip>> chips;
  for (std::size_t t = 0; t < Threads; ++t) {
    const bool ftx = t >= 2;
    chips.push_back(fake->Attach(Device(ftx ? 0x6015 : 0x6001, ftx ? 0x1000 : 0x0600, 1,
                                        {static_cast<std::uint8_t>(t + 2)}, serials[t])));
    // Each device answers 10 ms after the thread's start, on that thread's time.
    chips.back()->arrivals.push_back({10'010, {static_cast<std::uint8_t>(0xA0 + t), 0x55}});
  }
  auto guarded = std::make_unique<OneAtATime>(std::move(fake));
  OneAtATime& bus = *guarded;
  LibFtdi ftd(clock, std::move(guarded), nullptr);

  struct Seen {
    int listsWithout = 0;  // lists that left this thread's adapter out
    int opened = 0;
    int written = -1;
    std::vector<std::uint8_t> read;
  };
  std::vector<Seen> seen(Threads);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < Threads; ++t) {
    threads.emplace_back([&, t, start = clock.Now()] {
      const ClockThread own(clock, start);
      Seen& s = seen[t];
      const std::uint32_t id = PortIdFromText(serials[t]);
      for (int r = 0; r < Rounds; ++r) {
        const std::vector<std::uint32_t> ids = ftd.List(OpenAdapterCapacity);
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) ++s.listsWithout;
        ftd.PollBusEvents();
        (void)ftd.LastOpenHint();
      }
      const std::unique_ptr<OpenPort> port = ftd.Open(id, 2400);
      if (!port) return;
      ++s.opened;
      const std::uint8_t frame[3] = {static_cast<std::uint8_t>(t), 0x10, 0x20};
      s.written = port->Write(frame, 3);
      s.read.resize(2);
      s.read.resize(static_cast<std::size_t>(std::max(0, port->Read(s.read.data(), 2))));
    });
  }
  for (int r = 0; r < Rounds; ++r) {
    ftd.PollBusEvents();
    ftd.List(OpenAdapterCapacity);
  }
  for (std::thread& t : threads) t.join();

  EXPECT_EQ(bus.overlaps.load(), 0) << "of " << bus.calls.load() << " calls";
  EXPECT_GE(bus.calls.load(), static_cast<int>(Threads) * Rounds * 2);
  for (std::size_t t = 0; t < Threads; ++t) {
    SCOPED_TRACE(serials[t]);
    const Seen& s = seen[t];
    EXPECT_EQ(s.listsWithout, 0);
    ASSERT_EQ(s.opened, 1);
    EXPECT_EQ(s.written, 0);
    EXPECT_EQ(chips[t]->written,
              (std::vector<std::uint8_t>{static_cast<std::uint8_t>(t), 0x10, 0x20}));
    EXPECT_EQ(s.read, (std::vector<std::uint8_t>{static_cast<std::uint8_t>(0xA0 + t), 0x55}));
    EXPECT_EQ(chips[t]->opens, 1);
    EXPECT_EQ(chips[t]->closes, 1);
    EXPECT_FALSE(chips[t]->open);
  }
  EXPECT_EQ(clock.Now(), 10'000) << "the threads waited on their own time";
}

TEST(LibFtdiThreadsTest, EachThreadHearsWhyItsOwnOpenFailed) {
  VirtualClock clock{10'000};
  auto fake = std::make_unique<FakeBus>(clock);
  fake->Attach(Device(0x6001, 0x0600, 1, {2}, "A50285BI"))->claimedElsewhere = true;
  fake->Attach(Device(0x6001, 0x0600, 1, {3}, "A50285BJ"));
  LibFtdi ftd(clock, std::move(fake), nullptr);

  // The refused open, then another thread's list and good open, then the first thread asks.
  std::latch refused(1), othersDone(1);
  std::string hintOfRefused, hintOfOther = "unset";
  std::thread first([&] {
    EXPECT_EQ(ftd.Open(PortIdFromText("A50285BI"), 2400), nullptr);
    refused.count_down();
    othersDone.wait();
    hintOfRefused = ftd.LastOpenHint();
  });
  std::thread other([&] {
    refused.wait();
    ftd.List(OpenAdapterCapacity);
    EXPECT_NE(ftd.Open(PortIdFromText("A50285BJ"), 2400), nullptr);
    hintOfOther = ftd.LastOpenHint();
    othersDone.count_down();
  });
  first.join();
  other.join();
  EXPECT_NE(hintOfRefused.find(std::to_string(PortIdFromText("A50285BI"))), std::string::npos)
      << "its own adapter's finding: " << hintOfRefused;
  EXPECT_EQ(hintOfOther, "") << "nothing of its own failed";
  EXPECT_EQ(ftd.LastOpenHint(), "") << "the main thread opened nothing";
}

}  // namespace
}  // namespace tq58::test
