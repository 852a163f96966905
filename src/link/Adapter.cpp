#include "link/Adapter.h"

#include <algorithm>
#include <vector>

namespace tq58 {

namespace {

// ListAdapters, also handing back which library index yielded each entry.
int ListWithIndices(Ftd2xx& ftd, int maxCount, std::uint32_t* portIds,
                    std::vector<std::uint32_t>* indices) {
  std::uint32_t count = 0;
  if (ftd.CreateDeviceInfoList(count) != FtOk) count = 0;
  int filled = 0;
  for (std::uint32_t index = 0; index < count && filled < maxCount; ++index) {
    FtDeviceDetail detail;
    if (ftd.GetDeviceInfoDetail(index, detail) != FtOk) continue;
    if (detail.type != FtDeviceFt232R && detail.type != FtDeviceFtX) continue;
    std::uint32_t portId = 0;
    if (ftd.GetPortId(index, portId) != FtOk) continue;
    portIds[filled++] = portId;
    if (indices) indices->push_back(index);
  }
  return filled;
}

}  // namespace

int ListAdapters(Ftd2xx& ftd, int maxCount, std::uint32_t* portIds) {
  return ListWithIndices(ftd, maxCount, portIds, nullptr);
}

FtHandle OpenAdapter(Ftd2xx& ftd, std::uint32_t portId, int baudRate) {
  std::uint32_t portIds[OpenAdapterCapacity];
  std::vector<std::uint32_t> indices;
  const int n = ListWithIndices(ftd, OpenAdapterCapacity, portIds, &indices);
  int found = -1;
  for (int i = 0; i < n && found < 0; ++i)
    if (portIds[i] == portId) found = i;
  if (found < 0) return 0;

  FtHandle handle = 0;
  if (ftd.Open(indices[static_cast<std::size_t>(found)], handle) != FtOk || handle == 0) return 0;
  // The line set-up is not checked: a failure shows up as a missing reply later.
  ftd.SetBaudRate(handle, static_cast<std::uint32_t>(baudRate));
  ftd.SetDataCharacteristics(handle, 8, 0, 0);
  ftd.SetFlowControl(handle, 0, 0, 0);
  ftd.SetTimeouts(handle, AdapterReadTimeoutMs, 0);
  return handle;
}

FtStatus CloseAdapter(Ftd2xx& ftd, Clock& clock, FtHandle handle) {
  const Millis giveUpAt = clock.Now() + CloseDrainLimitMs;
  for (;;) {
    std::uint32_t rx = 0, tx = 0, events = 0;
    if (ftd.GetStatus(handle, rx, tx, events) != FtOk || tx == 0) break;
    const Millis now = clock.Now();
    if (now >= giveUpAt) break;
    clock.SleepUntil(std::min(now + CloseDrainPollMs, giveUpAt));
  }
  clock.Sleep(150);
  return ftd.Close(handle);
}

int WriteBytes(Ftd2xx& ftd, FtHandle handle, const std::uint8_t* bytes, int count) {
  std::uint32_t written = 0;
  int result = 0;
  if (ftd.Write(handle, bytes, static_cast<std::uint32_t>(count), written) != FtOk) result = -1;
  if (written != static_cast<std::uint32_t>(count)) result = -2;
  return result;
}

int ReadBytes(Ftd2xx& ftd, FtHandle handle, std::uint8_t* buffer, int count) {
  std::uint32_t received = 0;
  if (ftd.Read(handle, buffer, static_cast<std::uint32_t>(count), received) != FtOk) return -1;
  return static_cast<int>(received);
}

void PurgeAdapter(Ftd2xx& ftd, FtHandle handle) {
  ftd.Purge(handle, FtPurgeRx | FtPurgeTx);
}

int SetControlLines(Ftd2xx& ftd, FtHandle handle, std::uint8_t outputMask, std::uint8_t change) {
  std::uint8_t levels = 0;
  if (ftd.GetBitMode(handle, levels) != FtOk) return -1;
  levels &= 0x0F;
  for (int k = 0; k < 4; ++k) {
    if (change & (0x10 << k)) {
      levels = static_cast<std::uint8_t>((levels & ~(1 << k)) | (change & (1 << k)));
    }
  }
  const auto mode = static_cast<std::uint8_t>(((outputMask & 0x0F) << 4) | levels);
  return ftd.SetBitMode(handle, mode, FtBitModeCbus) == FtOk ? 0 : -1;
}

namespace {

class Ftd2xxPort : public OpenPort {
 public:
  Ftd2xxPort(Ftd2xx& ftd, Clock& clock, FtHandle handle)
      : ftd_(ftd), clock_(clock), handle_(handle) {}
  ~Ftd2xxPort() override { CloseAdapter(ftd_, clock_, handle_); }
  Ftd2xxPort(const Ftd2xxPort&) = delete;
  Ftd2xxPort& operator=(const Ftd2xxPort&) = delete;

  int Write(const std::uint8_t* bytes, int count) override {
    return WriteBytes(ftd_, handle_, bytes, count);
  }
  int Read(std::uint8_t* buffer, int count) override {
    return ReadBytes(ftd_, handle_, buffer, count);
  }
  void Purge() override { PurgeAdapter(ftd_, handle_); }
  std::optional<std::uint32_t> Unsent() override {
    std::uint32_t rx = 0, tx = 0, events = 0;
    if (ftd_.GetStatus(handle_, rx, tx, events) != FtOk) return std::nullopt;
    return tx;
  }
  bool DriveCbus(std::uint8_t change) override {
    constexpr std::uint8_t AllCbusOutputs = 0x0F;
    return SetControlLines(ftd_, handle_, AllCbusOutputs, change) == 0;
  }

 private:
  Ftd2xx& ftd_;
  Clock& clock_;
  FtHandle handle_;
};

}  // namespace

std::vector<std::uint32_t> Ftd2xxPorts::List(int max) {
  std::vector<std::uint32_t> portIds(static_cast<std::size_t>(std::max(max, 0)));
  portIds.resize(static_cast<std::size_t>(ListAdapters(ftd_, max, portIds.data())));
  return portIds;
}

std::unique_ptr<OpenPort> Ftd2xxPorts::Open(std::uint32_t portId, int baudRate) {
  const FtHandle handle = OpenAdapter(ftd_, portId, baudRate);
  if (handle == 0) return nullptr;
  return std::make_unique<Ftd2xxPort>(ftd_, clock_, handle);
}

}  // namespace tq58
