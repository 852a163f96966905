#include "support/FakeFtd2xx.h"

#include <algorithm>

namespace tq58::test {

namespace {
constexpr FtHandle HandleBase = 0x1000;
}

int FakeFtd2xx::CountWrites(const std::vector<std::uint8_t>& bytes) const {
  return static_cast<int>(std::count(writes.begin(), writes.end(), bytes));
}

FtStatus FakeFtd2xx::CreateDeviceInfoList(std::uint32_t& count) {
  calls.push_back("CreateDeviceInfoList");
  count = static_cast<std::uint32_t>(adapters.size());
  return FtOk;
}

FtStatus FakeFtd2xx::GetDeviceInfoDetail(std::uint32_t index, FtDeviceDetail& detail) {
  calls.push_back("GetDeviceInfoDetail(" + std::to_string(index) + ")");
  if (index >= adapters.size() || adapters[index].detailFails) return FtDeviceNotFound;
  detail.type = adapters[index].type;
  return FtOk;
}

FtStatus FakeFtd2xx::GetPortId(std::uint32_t index, std::uint32_t& portId) {
  if (index >= adapters.size() || adapters[index].portIdFails) return FtDeviceNotFound;
  portId = adapters[index].portId;
  return FtOk;
}

FtStatus FakeFtd2xx::Open(std::uint32_t index, FtHandle& handle) {
  calls.push_back("Open(" + std::to_string(index) + ")");
  if (index >= adapters.size() || adapters[index].openFails) return FtDeviceNotOpened;
  handle = HandleBase + index;
  return FtOk;
}

FtStatus FakeFtd2xx::SetBaudRate(FtHandle, std::uint32_t baud) {
  calls.push_back("SetBaudRate(" + std::to_string(baud) + ")");
  return FtOk;
}

FtStatus FakeFtd2xx::SetDataCharacteristics(FtHandle, std::uint8_t w, std::uint8_t s,
                                            std::uint8_t p) {
  calls.push_back("SetDataCharacteristics(" + std::to_string(w) + "," + std::to_string(s) + "," +
                  std::to_string(p) + ")");
  return FtOk;
}

FtStatus FakeFtd2xx::SetFlowControl(FtHandle, std::uint16_t f, std::uint8_t on, std::uint8_t off) {
  calls.push_back("SetFlowControl(" + std::to_string(f) + "," + std::to_string(on) + "," +
                  std::to_string(off) + ")");
  return FtOk;
}

FtStatus FakeFtd2xx::SetTimeouts(FtHandle, std::uint32_t r, std::uint32_t w) {
  calls.push_back("SetTimeouts(" + std::to_string(r) + "," + std::to_string(w) + ")");
  readTimeout = r;
  return FtOk;
}

FtStatus FakeFtd2xx::GetStatus(FtHandle, std::uint32_t& rxQueue, std::uint32_t& txQueue,
                               std::uint32_t& events) {
  calls.push_back("GetStatus");
  if (statusFails || (statusFailsFrom >= 0 && clock_.Now() >= statusFailsFrom)) return FtIoError;
  rxQueue = static_cast<std::uint32_t>(rx.size());
  txQueue = txBusyPolls > 0 ? 3u : 0u;
  if (txBusyPolls > 0) --txBusyPolls;
  events = 0;
  return FtOk;
}

FtStatus FakeFtd2xx::Close(FtHandle) {
  calls.push_back("Close@" + std::to_string(clock_.Now()));
  return FtOk;
}

FtStatus FakeFtd2xx::Write(FtHandle, const std::uint8_t* data, std::uint32_t count,
                           std::uint32_t& written) {
  std::vector<std::uint8_t> bytes(data, data + count);
  writes.push_back(bytes);
  written =
      count - static_cast<std::uint32_t>(std::min<int>(writeShortBy, static_cast<int>(count)));
  if (writeFails) return FtIoError;
  std::vector<std::uint8_t> answer;
  if (respond) {
    answer = respond(bytes);
  } else {
    if (echo) answer = bytes;
    if (!replies.empty()) {
      answer.insert(answer.end(), replies.front().begin(), replies.front().end());
      replies.pop_front();
    }
  }
  rx.insert(rx.end(), answer.begin(), answer.end());
  return FtOk;
}

FtStatus FakeFtd2xx::Read(FtHandle, std::uint8_t* buffer, std::uint32_t count,
                          std::uint32_t& received) {
  if (readFails || (readFailsWhen && readFailsWhen())) return FtIoError;
  received = 0;
  while (received < count && !rx.empty()) {
    buffer[received++] = rx.front();
    rx.pop_front();
  }
  if (received < count) clock_.Sleep(readTimeout);  // waited in vain for the rest
  return FtOk;
}

FtStatus FakeFtd2xx::Purge(FtHandle, std::uint32_t mask) {
  calls.push_back("Purge(" + std::to_string(mask) + ")");
  ++purges;
  rx.clear();
  return FtOk;
}

FtStatus FakeFtd2xx::GetBitMode(FtHandle, std::uint8_t& levels) {
  calls.push_back("GetBitMode");
  if (getBitModeFails) return FtIoError;
  levels = cbusLevels;
  return FtOk;
}

FtStatus FakeFtd2xx::SetBitMode(FtHandle, std::uint8_t mask, std::uint8_t mode) {
  calls.push_back("SetBitMode(" + std::to_string(mask) + "," + std::to_string(mode) + ")");
  cbusLevels = mask & 0x0F;
  bitModes.push_back({clock_.Now(), mask});
  return FtOk;
}

}  // namespace tq58::test
