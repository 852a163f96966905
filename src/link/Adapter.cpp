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

}  // namespace tq58
