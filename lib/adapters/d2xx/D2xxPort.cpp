#include "adapters/d2xx/D2xxPort.h"

#include <algorithm>

namespace tq58 {

D2xxPort::D2xxPort(Clock& clock, const d2xx::Api& api, d2xx::Handle handle)
    : clock_(clock), api_(api), handle_(handle) {}

D2xxPort::~D2xxPort() {
  DrainBeforeClose(*this, clock_);
  api_.close(handle_);  // nothing to do about a failure: the handle is gone either way
}

void D2xxPort::SetUpLine(int baudRate, std::uint32_t readTimeoutMs) {
  api_.setBaudRate(handle_, static_cast<d2xx::Dword>(baudRate));
  api_.setDataCharacteristics(handle_, d2xx::Bits8, d2xx::StopBits1, d2xx::ParityNone);
  api_.setFlowControl(handle_, d2xx::FlowNone, 0, 0);
  api_.setTimeouts(handle_, readTimeoutMs, 0);
}

int D2xxPort::Write(const std::uint8_t* bytes, int count) {
  if (count < 0) return -2;
  d2xx::Dword written = 0;
  // The library's buffer argument is not const, but it only reads from it.
  const d2xx::Status status =
      api_.write(handle_, const_cast<std::uint8_t*>(bytes), static_cast<d2xx::Dword>(count),
                 &written);
  // Fewer bytes than asked outranks a failure: a write that took none of them says so.
  if (written != static_cast<d2xx::Dword>(count)) return -2;
  return status == d2xx::Ok ? 0 : -1;
}

int D2xxPort::Read(std::uint8_t* buffer, int count) {
  if (count <= 0) return 0;
  d2xx::Dword received = 0;
  if (api_.read(handle_, buffer, static_cast<d2xx::Dword>(count), &received) != d2xx::Ok)
    return -1;
  // Never more than asked, whatever a faulty library reports.
  return static_cast<int>(std::min(received, static_cast<d2xx::Dword>(count)));
}

void D2xxPort::Purge() { api_.purge(handle_, d2xx::PurgeRx | d2xx::PurgeTx); }

std::optional<std::uint32_t> D2xxPort::Unsent() {
  d2xx::Dword rx = 0;
  d2xx::Dword tx = 0;
  d2xx::Dword events = 0;
  if (api_.getStatus(handle_, &rx, &tx, &events) != d2xx::Ok) return std::nullopt;
  return tx;
}

bool D2xxPort::DriveCbus(std::uint8_t change) {
  std::uint8_t levels = 0;
  if (api_.getBitMode(handle_, &levels) != d2xx::Ok) return false;
  const auto mask = static_cast<std::uint8_t>(0xF0 | CbusLevelsAfter(levels, change));
  return api_.setBitMode(handle_, mask, d2xx::BitModeCbus) == d2xx::Ok;
}

}  // namespace tq58
