#include "sim/SimFtd2xx.h"

#include <utility>

namespace tq58 {

namespace {
constexpr std::uint32_t FtdiVendor = 0x0403;
constexpr std::uint32_t FtFlagOpened = 1;

std::uint32_t ProductOf(std::uint32_t type) {
  return type == FtDeviceFtX ? 0x6015 : 0x6001;
}
}  // namespace

SimAdapter& SimFtd2xx::AddAdapter(SimAdapterConfig config) {
  adapters_.push_back(std::make_unique<SimAdapter>(clock_, std::move(config)));
  return *adapters_.back();
}

SimAdapter* SimFtd2xx::FindAdapter(std::uint32_t portId) {
  for (auto& a : adapters_) {
    if (a->Config().portId == portId) return a.get();
  }
  return nullptr;
}

SimDevice* SimFtd2xx::FindDevice(std::uint32_t portId) {
  SimAdapter* adapter = FindAdapter(portId);
  return adapter ? adapter->Device() : nullptr;
}

SimAdapter* SimFtd2xx::ByHandle(FtHandle handle) {
  if (handle == 0) return nullptr;
  for (auto& a : adapters_) {
    if (a->Handle() == handle) return a.get();
  }
  return nullptr;
}

SimAdapter* SimFtd2xx::Listed(std::uint32_t index) {
  if (index >= listed_.size()) return nullptr;
  listed_[index]->CheckUnplugTime();
  if (!listed_[index]->Plugged()) return nullptr;
  return listed_[index];
}

FtStatus SimFtd2xx::CreateDeviceInfoList(std::uint32_t& count) {
  listed_.clear();
  for (auto& a : adapters_) {
    a->CheckUnplugTime();
    if (a->Plugged()) listed_.push_back(a.get());
  }
  count = static_cast<std::uint32_t>(listed_.size());
  return FtOk;
}

FtStatus SimFtd2xx::GetDeviceInfoDetail(std::uint32_t index, FtDeviceDetail& detail) {
  SimAdapter* a = Listed(index);
  if (!a) return FtDeviceNotFound;
  const SimAdapterConfig& c = a->Config();
  detail.flags = a->Handle() != 0 ? FtFlagOpened : 0;
  detail.type = c.type;
  detail.id = FtdiVendor << 16 | ProductOf(c.type);
  detail.locId = 0x1000 + index;
  detail.serialNumber = c.serialNumber;
  detail.description = c.description;
  return FtOk;
}

FtStatus SimFtd2xx::GetPortId(std::uint32_t index, std::uint32_t& portId) {
  SimAdapter* a = Listed(index);
  if (!a) return FtDeviceNotFound;
  portId = a->Config().portId;
  return FtOk;
}

FtStatus SimFtd2xx::Open(std::uint32_t index, FtHandle& handle) {
  handle = 0;
  SimAdapter* a = Listed(index);
  if (!a) return FtDeviceNotFound;
  const FtStatus status = a->Open(nextHandle_);
  if (status == FtOk) handle = nextHandle_++;
  return status;
}

FtStatus SimFtd2xx::SetBaudRate(FtHandle handle, std::uint32_t baud) {
  return WithAdapter(handle, [&](SimAdapter& a) { return a.SetBaudRate(baud); });
}

FtStatus SimFtd2xx::SetDataCharacteristics(FtHandle handle, std::uint8_t wordLength,
                                           std::uint8_t stopBits, std::uint8_t parity) {
  return WithAdapter(handle, [&](SimAdapter& a) {
    return a.SetDataCharacteristics(wordLength, stopBits, parity);
  });
}

FtStatus SimFtd2xx::SetFlowControl(FtHandle handle, std::uint16_t flow, std::uint8_t,
                                   std::uint8_t) {
  return WithAdapter(handle, [&](SimAdapter& a) { return a.SetFlowControl(flow); });
}

FtStatus SimFtd2xx::SetTimeouts(FtHandle handle, std::uint32_t readMs, std::uint32_t) {
  return WithAdapter(handle, [&](SimAdapter& a) { return a.SetTimeouts(readMs); });
}

FtStatus SimFtd2xx::GetStatus(FtHandle handle, std::uint32_t& rxQueue, std::uint32_t& txQueue,
                              std::uint32_t& events) {
  events = 0;
  return WithAdapter(handle, [&](SimAdapter& a) { return a.GetStatus(rxQueue, txQueue); });
}

FtStatus SimFtd2xx::Close(FtHandle handle) {
  return WithAdapter(handle, [](SimAdapter& a) { return a.Close(); });
}

FtStatus SimFtd2xx::Write(FtHandle handle, const std::uint8_t* data, std::uint32_t count,
                          std::uint32_t& written) {
  written = 0;
  return WithAdapter(handle, [&](SimAdapter& a) { return a.Write(data, count, written); });
}

FtStatus SimFtd2xx::Read(FtHandle handle, std::uint8_t* buffer, std::uint32_t count,
                         std::uint32_t& received) {
  received = 0;
  return WithAdapter(handle, [&](SimAdapter& a) { return a.Read(buffer, count, received); });
}

FtStatus SimFtd2xx::Purge(FtHandle handle, std::uint32_t mask) {
  return WithAdapter(handle, [&](SimAdapter& a) { return a.Purge(mask); });
}

FtStatus SimFtd2xx::GetBitMode(FtHandle handle, std::uint8_t& levels) {
  return WithAdapter(handle, [&](SimAdapter& a) { return a.GetBitMode(levels); });
}

FtStatus SimFtd2xx::SetBitMode(FtHandle handle, std::uint8_t mask, std::uint8_t mode) {
  return WithAdapter(handle, [&](SimAdapter& a) { return a.SetBitMode(mask, mode); });
}

std::unique_ptr<SimFtd2xx> MakeSimulatedBench(Clock& clock) {
  auto ftd = std::make_unique<SimFtd2xx>(clock);
  for (std::uint32_t n = 1; n <= SimBenchAdapters; ++n) {
    SimAdapterConfig config;
    config.portId = n;
    config.serialNumber = "TQ58SIM" + std::to_string(n);
    config.device.id = static_cast<std::uint16_t>(0x1233 + n);
    config.device.noiseSeed = n;
    ftd->AddAdapter(std::move(config));
  }
  return ftd;
}

}  // namespace tq58
