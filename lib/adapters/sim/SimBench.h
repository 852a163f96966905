#pragma once
// The simulated bench: simulated adapters behind the narrow adapter port, the backend of the
// tests, the benchmarks and the program's --simulate mode. Adapters are listed in the order
// they were added (those unplugged, and those of a chip the device is never behind, are left
// out); each has a fixed PortId and chip, and each has one simulated TQ58 behind it or nothing
// (SimAdapter.h).
//
// Open sets the adapter up for the device's line: the baud rate asked for, 8N1, no flow
// control, a read time-out of 1500 ms. Opening an adapter that is open already fails. An open
// port stays usable until it goes or until its adapter is unplugged: from then on its calls
// fail, also after the adapter has been plugged back in (it is then closed, and opens anew).
// A port that goes looks at its transmit queue (empty: a write returns once its bytes are out),
// pauses 150 ms and closes its adapter, as a real adapter is closed.
//
// Bus events. Every plug and unplug of a listed chip's adapter (at a set time, at a write, or
// by a test's call) is reported once by PollBusEvents, in the order of the moments they
// happened; a change whose time has come happens at the latest in that call. On virtual time
// AwaitBus moves the clock at once to the next change set for a time; with none set, nothing
// happens on the bench by itself, so it waits `step` outside the bench (real time, unless set
// otherwise) for a call from outside, Ctrl-C or a test's plug, and the clock stands still.
//
// Threads. The bench keeps the port contract (tq58/Port.h): List, Open and PollBusEvents may
// be called from any thread at any time, each open port by one thread at a time. One lock
// guards the bench and every call of its adapters and ports, but a port lets go of it while
// it waits out the line's time (the adapters sleep on a clock that releases the lock around
// the wait), so that adapters on different threads run side by side, in real time as on each
// thread's own virtual time. Arranging the bench (AddAdapter, the faults, a test's look at an
// adapter or its device) is meant for one thread, before the others begin or after they end;
// AddAdapter and the look-ups take the lock themselves.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "tq58/Clock.h"
#include "tq58/Port.h"
#include "adapters/sim/SimAdapter.h"

namespace tq58 {

class SimBench final : public AdapterPorts {
 public:
  explicit SimBench(Clock& clock) : clock_(clock), adapterClock_(*this) {}
  SimBench(const SimBench&) = delete;
  SimBench& operator=(const SimBench&) = delete;

  SimAdapter& AddAdapter(SimAdapterConfig config = {});
  std::size_t AdapterCount() const;
  // In the order added.
  SimAdapter& Adapter(std::size_t index);
  // The first adapter with this PortId, or nullptr.
  SimAdapter* FindAdapter(std::uint32_t portId);
  // The device behind the first adapter with this PortId, or nullptr.
  SimDevice* FindDevice(std::uint32_t portId);
  Clock& GetClock() { return clock_; }
  // Whether the calling thread holds the bench's lock now (a test's look from inside a wait).
  bool HeldByThisThread() const { return holder_.load() == std::this_thread::get_id(); }

  // The lowest PortId no adapter of the bench has; 0 when all up to SimMaxPortId are taken.
  std::uint32_t FreePortId() const;
  // The ID of the next device swapped in (SimAdapter::SwapAfterClose): 10001, 10002, ... up
  // to 65535, then from 10001 again. Called under the bench's lock, from an adapter's call.
  std::uint16_t NextSwappedId();

  std::vector<std::uint32_t> List(int max) override;
  std::unique_ptr<OpenPort> Open(std::uint32_t portId, int baudRate) override;
  std::vector<BusEvent> PollBusEvents() override;
  void AwaitBus(Clock& clock, Millis step) override;
  // The time AwaitBus waits out when nothing is set to happen on the bench: real time unless
  // a test gives a clock of its own.
  void SetOutsideClock(Clock& outside) { outside_ = &outside; }

 private:
  class SimPort;
  // Holds the bench's lock for as long as it lives, and marks the thread as its holder.
  class Held {
   public:
    explicit Held(const SimBench& bench);
    ~Held();
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

   private:
    const SimBench& bench_;
  };
  // The clock the adapters run on: the bench's, but a thread that holds the bench's lock lets
  // go of it while it waits, and takes it again before it goes on.
  class UnlockingClock final : public Clock {
   public:
    explicit UnlockingClock(SimBench& bench) : bench_(bench) {}
    Millis Now() const override { return bench_.clock_.Now(); }
    void SleepUntil(Millis t) override;
    bool Jumps() const override { return bench_.clock_.Jumps(); }

   private:
    SimBench& bench_;
  };

  // The adapters as they are listed now: plugged in, of a chip the device is behind.
  std::vector<SimAdapter*> Listed();
  SimAdapter* Find(std::uint32_t portId);

  Clock& clock_;
  UnlockingClock adapterClock_;
  SteadyClock realTime_;
  Clock* outside_ = &realTime_;
  mutable std::mutex mutex_;
  // The thread that holds mutex_; none while nobody does.
  mutable std::atomic<std::thread::id> holder_;
  std::vector<std::unique_ptr<SimAdapter>> adapters_;
  std::uint32_t swapped_ = 0;
};

// The program's --simulate set-up: `count` FT232R adapters (SimBenchAdapters unless given)
// with PortIds 1..count, each with a TQ58 behind it (SimulatedAdapter).
inline constexpr std::uint32_t SimBenchAdapters = 2;
// The most adapters --simulate=N starts with.
inline constexpr std::uint32_t SimBenchMaxAdapters = 16;
// The highest PortId of a simulated adapter, those plugged in later included.
inline constexpr std::uint32_t SimMaxPortId = 255;
std::unique_ptr<SimBench> MakeSimulatedBench(Clock& clock, std::uint32_t count = SimBenchAdapters);

// The adapter of the --simulate set-up with this PortId: an FT232R with a TQ58 behind it,
// device ID 4659 + portId (4660, 4661, ...), its noise seeded by the PortId.
SimAdapterConfig SimulatedAdapter(std::uint32_t portId);

}  // namespace tq58
