#include "adapters/sim/SimBench.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace tq58 {

namespace {

// The line the device understands, and the read time-out every opening starts with.
constexpr int DeviceDataBits = 8;
constexpr int DeviceStopBits = 1;
constexpr std::uint32_t ReadTimeoutMs = 1500;

constexpr std::uint8_t AllCbusOutputs = 0xF0;

bool DeviceCanBeBehind(SimChip chip) {
  return chip == SimChip::Ft232R || chip == SimChip::FtX;
}

}  // namespace

SimBench::Held::Held(const SimBench& bench) : bench_(bench) {
  bench_.mutex_.lock();
  bench_.holder_.store(std::this_thread::get_id());
}

SimBench::Held::~Held() {
  bench_.holder_.store(std::thread::id());
  bench_.mutex_.unlock();
}

void SimBench::UnlockingClock::SleepUntil(Millis t) {
  // A test may drive an adapter directly, without the bench's lock: then there is none to
  // let go of.
  if (bench_.holder_.load() != std::this_thread::get_id()) {
    bench_.clock_.SleepUntil(t);
    return;
  }
  bench_.holder_.store(std::thread::id());
  bench_.mutex_.unlock();
  bench_.clock_.SleepUntil(t);
  bench_.mutex_.lock();
  bench_.holder_.store(std::this_thread::get_id());
}

// One opening of a simulated adapter. Every call first makes sure that the opening still holds
// the adapter; one that does not (the adapter was unplugged and plugged back in) fails. Every
// call holds the bench's lock, except while the adapter waits out line time.
class SimBench::SimPort final : public OpenPort {
 public:
  SimPort(SimBench& bench, SimAdapter& adapter, std::uint32_t opening)
      : bench_(bench), adapter_(adapter), opening_(opening) {}
  SimPort(const SimPort&) = delete;
  SimPort& operator=(const SimPort&) = delete;

  // Drained and closed as every port is. A write returns once its bytes have gone out, so the
  // drain is one look at the queue (where an unplug whose time has come happens), then the
  // pause.
  ~SimPort() override {
    DrainBeforeClose(*this, bench_.clock_);
    const Held held(bench_);
    if (Holds()) adapter_.Close();
  }

  int Write(const std::uint8_t* bytes, int count) override {
    const Held held(bench_);
    std::optional<std::uint32_t> written;
    if (Holds()) written = adapter_.Write(bytes, static_cast<std::uint32_t>(count));
    if (written.value_or(0) != static_cast<std::uint32_t>(count)) return -2;
    return written ? 0 : -1;
  }

  int Read(std::uint8_t* buffer, int count) override {
    const Held held(bench_);
    if (!Holds()) return -1;
    const std::optional<std::uint32_t> received =
        adapter_.Read(buffer, static_cast<std::uint32_t>(count));
    return received ? static_cast<int>(*received) : -1;
  }

  void Purge() override {
    const Held held(bench_);
    if (Holds()) adapter_.Purge();
  }

  std::optional<std::uint32_t> Unsent() override {
    const Held held(bench_);
    if (!Holds()) return std::nullopt;
    const std::optional<SimQueues> queues = adapter_.Queues();
    if (!queues) return std::nullopt;
    return queues->unsent;
  }

  bool DriveCbus(std::uint8_t change) override {
    const Held held(bench_);
    if (!Holds()) return false;
    const std::optional<std::uint8_t> read = adapter_.CbusLevels();
    if (!read) return false;
    const std::uint8_t levels = CbusLevelsAfter(*read, change);
    return adapter_.SetBitMode(static_cast<std::uint8_t>(AllCbusOutputs | levels), SimCbusBitBang);
  }

 private:
  bool Holds() const { return adapter_.Opening() == opening_; }

  SimBench& bench_;
  SimAdapter& adapter_;
  std::uint32_t opening_;
};

SimAdapter& SimBench::AddAdapter(SimAdapterConfig config) {
  const Held held(*this);
  adapters_.push_back(std::make_unique<SimAdapter>(adapterClock_, std::move(config)));
  return *adapters_.back();
}

std::size_t SimBench::AdapterCount() const {
  const Held held(*this);
  return adapters_.size();
}

SimAdapter& SimBench::Adapter(std::size_t index) {
  const Held held(*this);
  return *adapters_.at(index);
}

SimAdapter* SimBench::Find(std::uint32_t portId) {
  for (auto& a : adapters_) {
    if (a->Config().portId == portId) return a.get();
  }
  return nullptr;
}

SimAdapter* SimBench::FindAdapter(std::uint32_t portId) {
  const Held held(*this);
  return Find(portId);
}

SimDevice* SimBench::FindDevice(std::uint32_t portId) {
  const Held held(*this);
  SimAdapter* adapter = Find(portId);
  return adapter ? adapter->Device() : nullptr;
}

std::vector<SimAdapter*> SimBench::Listed() {
  // Every adapter whose unplug time has come goes first, listed or not.
  for (auto& a : adapters_) a->CheckUnplugTime();
  std::vector<SimAdapter*> listed;
  for (auto& a : adapters_) {
    if (a->Plugged() && DeviceCanBeBehind(a->Config().chip)) listed.push_back(a.get());
  }
  return listed;
}

std::uint32_t SimBench::FreePortId() const {
  const Held held(*this);
  for (std::uint32_t id = 1; id <= SimMaxPortId; ++id) {
    const bool taken = std::any_of(adapters_.begin(), adapters_.end(),
                                   [id](const auto& a) { return a->Config().portId == id; });
    if (!taken) return id;
  }
  return 0;
}

std::vector<BusEvent> SimBench::PollBusEvents() {
  struct Timed {
    Millis at;
    BusEvent event;
  };
  std::vector<Timed> timed;
  const Held held(*this);
  for (auto& a : adapters_) {
    a->CheckSwapTime();
    const std::vector<SimPlugChange> changes = a->TakePlugChanges();
    if (!DeviceCanBeBehind(a->Config().chip)) continue;
    for (const SimPlugChange& c : changes) {
      const auto kind = c.plugged ? BusEvent::Kind::Arrived : BusEvent::Kind::Left;
      timed.push_back({c.at, {kind, a->Config().portId}});
    }
  }
  std::stable_sort(timed.begin(), timed.end(),
                   [](const Timed& a, const Timed& b) { return a.at < b.at; });
  std::vector<BusEvent> events;
  for (const Timed& t : timed) events.push_back(t.event);
  return events;
}

void SimBench::AwaitBus(Clock& clock, Millis step) {
  if (!clock.Jumps()) {
    clock.Sleep(step);
    return;
  }
  std::optional<Millis> next;
  {
    const Held held(*this);
    // What is due happens first, so every time still set lies ahead.
    for (auto& a : adapters_) a->CheckSwapTime();
    for (const auto& a : adapters_) {
      const std::optional<Millis> at = a->NextPlugTime();
      if (at && (!next || *at < *next)) next = at;
    }
  }
  if (next) {
    clock.SleepUntil(*next);
    return;
  }
  outside_->Sleep(step);
}

std::vector<std::uint32_t> SimBench::List(int max) {
  const Held held(*this);
  std::vector<std::uint32_t> portIds;
  for (SimAdapter* a : Listed()) {
    if (static_cast<int>(portIds.size()) >= max) break;
    portIds.push_back(a->Config().portId);
  }
  return portIds;
}

std::unique_ptr<OpenPort> SimBench::Open(std::uint32_t portId, int baudRate) {
  const Held held(*this);
  // Only this adapter's plug schedule is brought up to the caller's time: with devices on
  // threads of their own, each on its own timeline, another device's open must not pull out
  // an adapter whose own run has not yet reached its unplug time.
  SimAdapter* found = Find(portId);
  if (!found) return nullptr;
  found->CheckUnplugTime();
  if (!found->Plugged() || !DeviceCanBeBehind(found->Config().chip)) return nullptr;
  SimAdapter& adapter = *found;
  const std::uint32_t opening = adapter.Open();
  if (opening == 0) return nullptr;
  SimLineSetup setup;
  setup.baud = static_cast<std::uint32_t>(baudRate);
  setup.dataBits = DeviceDataBits;
  setup.stopBits = DeviceStopBits;
  adapter.SetLine(setup);
  adapter.SetReadTimeout(ReadTimeoutMs);
  return std::make_unique<SimPort>(*this, adapter, opening);
}

std::uint16_t SimBench::NextSwappedId() {
  constexpr std::uint32_t First = 10001, Count = 65535 - First + 1;
  return static_cast<std::uint16_t>(First + swapped_++ % Count);
}

SimAdapterConfig SimulatedAdapter(std::uint32_t portId) {
  SimAdapterConfig config;
  config.portId = portId;
  config.device.id = static_cast<std::uint16_t>(0x1233 + portId);
  config.device.noiseSeed = portId;
  return config;
}

std::unique_ptr<SimBench> MakeSimulatedBench(Clock& clock, std::uint32_t count) {
  auto bench = std::make_unique<SimBench>(clock);
  for (std::uint32_t n = 1; n <= count; ++n) bench->AddAdapter(SimulatedAdapter(n));
  return bench;
}

}  // namespace tq58
