// A stand-in for the adapter vendor's D2XX library (ftd2xx.dll) made from the simulated bench:
// the calls the program's D2XX backend makes, exported under the library's names, so that
// tq58ctl.exe runs against simulated adapters through the real loading path (LoadLibrary,
// GetProcAddress) and the real calls, without hardware.
//
// The adapters are those of the program's --simulate set-up (MakeSimulatedBench): 2 FT232R
// adapters with port IDs 1 and 2, each with a TQ58 behind it, or as many (0 to 16) as the
// environment variable TQ58_STANDIN_ADAPTERS says when the library is first called. Each is
// listed with the type code of its chip (5 for the FT232R, 9 for the FT-X), the serial number
// "TQ58SIM<n>" and the location ID n, where n is its port ID.
//
// An open adapter is one of the stand-in's open ports; its handle is a pointer to it, and every
// call first looks the handle up among those open (one it does not know: FT_INVALID_HANDLE,
// also after its close). The calls go to the simulated adapter's own calls, each as the library
// does it: the line set-up one call at a time (an adapter opens at 9600 baud, 8N1, as the chip
// starts, so the device hears nothing until the baud rate is set), the read time-out from
// FT_SetTimeouts (1500 ms from the open until then, the simulated adapter's), the CBUS lines'
// mode byte as given (FT_GetBitMode reads the levels the lines have), both queues' counts. A
// failure is a status, never an exception across the library's boundary.
//
// Why not the bench's own open ports (tq58/Port.h): the narrow port opens with the line set up
// at once and drives all four CBUS lines as outputs, while the library sets the line up call by
// call and takes any mode byte; going to the simulated adapter's calls, a backend that skips a
// set-up call or builds a wrong mode byte fails here as it would on a real adapter.
//
// One lock serialises every call. It is never held across a real wait: the stand-in's clock
// does not sleep (below).

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "D2xxApi.h"
#include "tq58/Clock.h"
#include "adapters/sim/SimAdapter.h"
#include "adapters/sim/SimBench.h"

namespace {

namespace d2xx = tq58::d2xx;
using d2xx::Dword;
using d2xx::Handle;
using d2xx::Status;
using tq58::Millis;

// The library's codes for a parameter or a baud rate it does not take.
constexpr Status InvalidParameter = 6;
constexpr Status InvalidBaudRate = 7;
// FT_GetDeviceInfoDetail's flag of an adapter that is open.
constexpr Dword FlagOpened = 1;
// The USB vendor and product ID of the FTDI chips, as FT_GetDeviceInfoDetail gives them.
constexpr Dword IdFt232R = 0x04036001;
constexpr Dword IdFtX = 0x04036015;

constexpr const wchar_t* AdaptersVariable = L"TQ58_STANDIN_ADAPTERS";

// The stand-in's time. The program calls the library on real time (its SteadyClock) and pauses
// between calls in real time: the restart of the device over CBUS, the close's pause. The bench
// measures those pauses (a reset held too briefly does not restart the device), so it must see
// real time pass between calls. Within a call, though, the line's own time (the bytes at 2400
// baud, a read's time-out, the device's processing) need not cost real time: Now() is the real
// time plus an offset, and SleepUntil moves the offset forward instead of sleeping. Time seen by
// the bench never runs backwards and never slower than real time; a pause of the program is
// seen at least as long as it was. With several threads the offset is shared, so one port's
// wait moves every port's time forward: a pause can only look longer to the bench, never
// shorter.
class StandInClock final : public tq58::Clock {
 public:
  Millis Now() const override { return Real() + offset_.load(); }
  void SleepUntil(Millis t) override {
    Millis offset = offset_.load();
    while (t - Real() > offset && !offset_.compare_exchange_weak(offset, t - Real())) {
    }
  }

 private:
  static Millis Real() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  std::atomic<Millis> offset_{0};
};

// The number of adapters the environment asks for, or the --simulate set-up's.
std::uint32_t AdapterCount() {
  wchar_t text[16] = {};
  const DWORD length = GetEnvironmentVariableW(AdaptersVariable, text, 16);
  if (length == 0 || length >= 16) return tq58::SimBenchAdapters;
  std::uint32_t count = 0;
  for (const wchar_t* c = text; *c != 0; ++c) {
    if (*c < L'0' || *c > L'9') return tq58::SimBenchAdapters;
    count = count * 10 + static_cast<std::uint32_t>(*c - L'0');
    if (count > tq58::SimBenchMaxAdapters) return tq58::SimBenchAdapters;
  }
  return count;
}

Dword TypeCode(tq58::SimChip chip) {
  switch (chip) {
    case tq58::SimChip::Ft232R:
      return d2xx::TypeFt232R;
    case tq58::SimChip::FtX:
      return d2xx::TypeFtX;
    case tq58::SimChip::Other:
      break;
  }
  return 8;  // another chip of the family (FT232H): never one the device is behind
}

// One opening of an adapter: the handle points to it.
struct Port {
  tq58::SimAdapter* adapter = nullptr;
  std::uint32_t opening = 0;
  tq58::SimLineSetup line;
};

// What FT_CreateDeviceInfoList found, for FT_GetDeviceInfoDetail.
struct Listed {
  std::uint32_t portId = 0;
  Dword type = 0;
};

class StandIn {
 public:
  StandIn() : bench_(tq58::MakeSimulatedBench(clock_, AdapterCount())) {}

  std::mutex& Lock() { return mutex_; }

  Status CreateList(Dword* count) {
    list_.clear();
    for (const std::uint32_t portId : bench_->List(static_cast<int>(tq58::SimMaxPortId))) {
      const tq58::SimAdapter* adapter = bench_->FindAdapter(portId);
      list_.push_back({portId, TypeCode(adapter->Config().chip)});
    }
    if (count != nullptr) *count = static_cast<Dword>(list_.size());
    return d2xx::Ok;
  }

  Status Detail(Dword index, Dword* flags, Dword* type, Dword* id, Dword* location, void* serial,
                void* description, Handle* handle) {
    if (index >= list_.size()) return d2xx::DeviceNotFound;
    const Listed& entry = list_[index];
    Port* open = OpenPortOf(entry.portId);
    if (flags != nullptr) *flags = open != nullptr ? FlagOpened : 0;
    if (type != nullptr) *type = entry.type;
    if (id != nullptr) *id = entry.type == d2xx::TypeFtX ? IdFtX : IdFt232R;
    if (location != nullptr) *location = entry.portId;
    if (serial != nullptr) Copy("TQ58SIM" + std::to_string(entry.portId), serial, d2xx::SerialNumberSize);
    if (description != nullptr) Copy("TQ58 stand-in adapter", description, d2xx::DescriptionSize);
    if (handle != nullptr) *handle = open;
    return d2xx::Ok;
  }

  // The index-th adapter attached now, in the bench's order.
  Status Open(int index, Handle* handle) {
    if (handle == nullptr) return InvalidParameter;
    *handle = nullptr;
    const std::vector<std::uint32_t> attached = bench_->List(static_cast<int>(tq58::SimMaxPortId));
    if (index < 0 || static_cast<std::size_t>(index) >= attached.size()) return d2xx::DeviceNotFound;
    tq58::SimAdapter* adapter = bench_->FindAdapter(attached[static_cast<std::size_t>(index)]);
    auto port = std::make_unique<Port>();
    port->adapter = adapter;
    port->opening = adapter->Open();
    if (port->opening == 0) return d2xx::DeviceNotOpened;  // open already
    // As the chip starts: 9600 baud, 8N1, no flow control.
    if (!adapter->SetLine(port->line)) {
      adapter->Close();
      return d2xx::DeviceNotOpened;
    }
    *handle = port.get();
    ports_.push_back(std::move(port));
    return d2xx::Ok;
  }

  Status Close(Handle handle) {
    const auto found = std::find_if(ports_.begin(), ports_.end(),
                                    [handle](const auto& p) { return p.get() == handle; });
    if (found == ports_.end()) return d2xx::InvalidHandle;
    Port& port = **found;
    if (port.adapter->Opening() == port.opening) port.adapter->Close();
    ports_.erase(found);
    return d2xx::Ok;
  }

  // The open port of that handle, or nullptr.
  Port* Find(Handle handle) {
    for (const auto& p : ports_)
      if (p.get() == handle) return p.get();
    return nullptr;
  }

 private:
  Port* OpenPortOf(std::uint32_t portId) {
    for (const auto& p : ports_)
      if (p->adapter->Config().portId == portId && p->adapter->Opening() == p->opening)
        return p.get();
    return nullptr;
  }

  static void Copy(const std::string& text, void* into, int size) {
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(into, text.data(), n);
    static_cast<char*>(into)[n] = 0;
  }

  std::mutex mutex_;
  StandInClock clock_;
  std::unique_ptr<tq58::SimBench> bench_;
  std::vector<Listed> list_;
  std::vector<std::unique_ptr<Port>> ports_;
};

// Made at the first call, so that the environment of that moment decides the adapters.
StandIn& TheStandIn() {
  static StandIn standIn;
  return standIn;
}

// Runs one call under the lock; nothing thrown leaves the library.
template <typename Call>
Status Guarded(Call&& call) {
  try {
    StandIn& standIn = TheStandIn();
    const std::lock_guard<std::mutex> lock(standIn.Lock());
    return call(standIn);
  } catch (const std::exception&) {
    return d2xx::OtherError;
  }
}

// A call on an open port: the handle looked up, the opening checked (an adapter opened anew
// since fails the old opening's calls).
template <typename Call>
Status OnPort(Handle handle, Call&& call) {
  return Guarded([&](StandIn& standIn) -> Status {
    Port* port = standIn.Find(handle);
    if (port == nullptr) return d2xx::InvalidHandle;
    if (port->adapter->Opening() != port->opening) return d2xx::IoError;
    return call(*port);
  });
}

Status Done(bool ok) { return ok ? d2xx::Ok : d2xx::IoError; }

}  // namespace

#define TQ58_EXPORT extern "C" __declspec(dllexport)

TQ58_EXPORT Status FT_CreateDeviceInfoList(Dword* count) {
  return Guarded([&](StandIn& s) { return s.CreateList(count); });
}

TQ58_EXPORT Status FT_GetDeviceInfoDetail(Dword index, Dword* flags, Dword* type, Dword* id,
                                          Dword* locationId, void* serialNumber,
                                          void* description, Handle* handle) {
  return Guarded([&](StandIn& s) {
    return s.Detail(index, flags, type, id, locationId, serialNumber, description, handle);
  });
}

TQ58_EXPORT Status FT_Open(int index, Handle* handle) {
  return Guarded([&](StandIn& s) { return s.Open(index, handle); });
}

TQ58_EXPORT Status FT_Close(Handle handle) {
  return Guarded([&](StandIn& s) { return s.Close(handle); });
}

TQ58_EXPORT Status FT_Read(Handle handle, void* buffer, Dword count, Dword* received) {
  if (received != nullptr) *received = 0;
  return OnPort(handle, [&](Port& port) {
    const std::optional<std::uint32_t> n =
        port.adapter->Read(static_cast<std::uint8_t*>(buffer), count);
    if (n && received != nullptr) *received = *n;
    return Done(n.has_value());
  });
}

TQ58_EXPORT Status FT_Write(Handle handle, void* buffer, Dword count, Dword* written) {
  if (written != nullptr) *written = 0;
  return OnPort(handle, [&](Port& port) {
    const std::optional<std::uint32_t> n =
        port.adapter->Write(static_cast<const std::uint8_t*>(buffer), count);
    if (n && written != nullptr) *written = *n;
    return Done(n.has_value());
  });
}

TQ58_EXPORT Status FT_SetBaudRate(Handle handle, Dword baudRate) {
  return OnPort(handle, [&](Port& port) {
    if (baudRate == 0) return InvalidBaudRate;
    port.line.baud = baudRate;
    return Done(port.adapter->SetLine(port.line));
  });
}

TQ58_EXPORT Status FT_SetDataCharacteristics(Handle handle, std::uint8_t wordLength,
                                             std::uint8_t stopBits, std::uint8_t parity) {
  return OnPort(handle, [&](Port& port) {
    // 7 or 8 data bits; 1 (code 0) or 2 (code 2) stop bits; no parity (0) or odd, even, mark,
    // space (1 to 4).
    if ((wordLength != 7 && wordLength != 8) || (stopBits != 0 && stopBits != 2) || parity > 4)
      return InvalidParameter;
    port.line.dataBits = wordLength;
    port.line.stopBits = stopBits == 0 ? 1 : 2;
    port.line.parity = parity != d2xx::ParityNone;
    return Done(port.adapter->SetLine(port.line));
  });
}

TQ58_EXPORT Status FT_SetFlowControl(Handle handle, std::uint16_t flowControl, std::uint8_t,
                                     std::uint8_t) {
  return OnPort(handle, [&](Port& port) {
    port.line.flowControl = flowControl != d2xx::FlowNone;
    return Done(port.adapter->SetLine(port.line));
  });
}

TQ58_EXPORT Status FT_SetTimeouts(Handle handle, Dword readTimeoutMs, Dword) {
  return OnPort(handle,
                [&](Port& port) { return Done(port.adapter->SetReadTimeout(readTimeoutMs)); });
}

TQ58_EXPORT Status FT_GetStatus(Handle handle, Dword* rxQueue, Dword* txQueue, Dword* events) {
  return OnPort(handle, [&](Port& port) {
    const std::optional<tq58::SimQueues> queues = port.adapter->Queues();
    if (!queues) return d2xx::IoError;
    if (rxQueue != nullptr) *rxQueue = queues->received;
    if (txQueue != nullptr) *txQueue = queues->unsent;
    if (events != nullptr) *events = 0;
    return d2xx::Ok;
  });
}

TQ58_EXPORT Status FT_Purge(Handle handle, Dword mask) {
  return OnPort(handle, [&](Port& port) {
    // The simulated adapter empties both queues at once; a purge of either is taken as both.
    if ((mask & (d2xx::PurgeRx | d2xx::PurgeTx)) == 0) return InvalidParameter;
    return Done(port.adapter->Purge());
  });
}

TQ58_EXPORT Status FT_GetBitMode(Handle handle, std::uint8_t* mode) {
  return OnPort(handle, [&](Port& port) {
    const std::optional<std::uint8_t> levels = port.adapter->CbusLevels();
    if (!levels) return d2xx::IoError;
    if (mode != nullptr) *mode = *levels;
    return d2xx::Ok;
  });
}

TQ58_EXPORT Status FT_SetBitMode(Handle handle, std::uint8_t mask, std::uint8_t mode) {
  // The simulated adapter takes the CBUS bit-bang mode and the reset (0); any other mode fails.
  return OnPort(handle, [&](Port& port) { return Done(port.adapter->SetBitMode(mask, mode)); });
}

// The exports have exactly the types the program takes them as.
static_assert(std::is_same_v<decltype(&FT_CreateDeviceInfoList), d2xx::CreateDeviceInfoListFn>);
static_assert(std::is_same_v<decltype(&FT_GetDeviceInfoDetail), d2xx::GetDeviceInfoDetailFn>);
static_assert(std::is_same_v<decltype(&FT_Open), d2xx::OpenFn>);
static_assert(std::is_same_v<decltype(&FT_Close), d2xx::CloseFn>);
static_assert(std::is_same_v<decltype(&FT_Read), d2xx::ReadFn>);
static_assert(std::is_same_v<decltype(&FT_Write), d2xx::WriteFn>);
static_assert(std::is_same_v<decltype(&FT_SetBaudRate), d2xx::SetBaudRateFn>);
static_assert(std::is_same_v<decltype(&FT_SetDataCharacteristics), d2xx::SetDataCharacteristicsFn>);
static_assert(std::is_same_v<decltype(&FT_SetFlowControl), d2xx::SetFlowControlFn>);
static_assert(std::is_same_v<decltype(&FT_SetTimeouts), d2xx::SetTimeoutsFn>);
static_assert(std::is_same_v<decltype(&FT_GetStatus), d2xx::GetStatusFn>);
static_assert(std::is_same_v<decltype(&FT_Purge), d2xx::PurgeFn>);
static_assert(std::is_same_v<decltype(&FT_GetBitMode), d2xx::GetBitModeFn>);
static_assert(std::is_same_v<decltype(&FT_SetBitMode), d2xx::SetBitModeFn>);
