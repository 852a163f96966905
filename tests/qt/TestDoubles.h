#pragma once
// Doubles for the window tests: three attached FT232R adapters with no device that answers,
// and a host that records instead of showing boxes.

#include <QCoreApplication>
#include <array>
#include <string>
#include <vector>

#include "app/Host.h"
#include "link/Ftd2xx.h"

namespace tq58::test {

class ThreeAdapters final : public Ftd2xx {
 public:
  static constexpr std::array<std::uint32_t, 3> PortIds = {101, 202, 303};
  int listings = 0;  // how often the list was built

  FtStatus CreateDeviceInfoList(std::uint32_t& count) override {
    ++listings;
    count = PortIds.size();
    return FtOk;
  }
  FtStatus GetDeviceInfoDetail(std::uint32_t index, FtDeviceDetail& detail) override {
    if (index >= PortIds.size()) return FtDeviceNotFound;
    detail.type = FtDeviceFt232R;
    detail.id = 0x04036001;
    return FtOk;
  }
  FtStatus GetPortId(std::uint32_t index, std::uint32_t& portId) override {
    if (index >= PortIds.size()) return FtDeviceNotFound;
    portId = PortIds[index];
    return FtOk;
  }
  // Listed but busy: nothing opens, so no operation gets as far as the wire.
  FtStatus Open(std::uint32_t, FtHandle& handle) override {
    handle = 0;
    return FtDeviceNotOpened;
  }
  FtStatus SetBaudRate(FtHandle, std::uint32_t) override { return FtInvalidHandle; }
  FtStatus SetDataCharacteristics(FtHandle, std::uint8_t, std::uint8_t, std::uint8_t) override {
    return FtInvalidHandle;
  }
  FtStatus SetFlowControl(FtHandle, std::uint16_t, std::uint8_t, std::uint8_t) override {
    return FtInvalidHandle;
  }
  FtStatus SetTimeouts(FtHandle, std::uint32_t, std::uint32_t) override { return FtInvalidHandle; }
  FtStatus GetStatus(FtHandle, std::uint32_t&, std::uint32_t&, std::uint32_t&) override {
    return FtInvalidHandle;
  }
  FtStatus Close(FtHandle) override { return FtInvalidHandle; }
  FtStatus Write(FtHandle, const std::uint8_t*, std::uint32_t, std::uint32_t& written) override {
    written = 0;
    return FtInvalidHandle;
  }
  FtStatus Read(FtHandle, std::uint8_t*, std::uint32_t, std::uint32_t& received) override {
    received = 0;
    return FtInvalidHandle;
  }
  FtStatus Purge(FtHandle, std::uint32_t) override { return FtInvalidHandle; }
  FtStatus GetBitMode(FtHandle, std::uint8_t&) override { return FtInvalidHandle; }
  FtStatus SetBitMode(FtHandle, std::uint8_t, std::uint8_t) override { return FtInvalidHandle; }
};

class RecordingHost final : public Host {
 public:
  std::vector<std::string> confirmations, errors;

  using Host::Confirm;
  bool Confirm(const std::string& text, const std::string&) override {
    confirmations.push_back(text);
    return false;
  }
  void Inform(const std::string& text) override { confirmations.push_back(text); }
  void ShowError(const std::string& text) override { errors.push_back(text); }
  std::optional<std::string> OpenFileDialog(const FileDialog&) override { return std::nullopt; }
  std::optional<std::string> SaveFileDialog(const FileDialog&) override { return std::nullopt; }
  void MessageBeep(unsigned) override {}
  void ProcessMessages() override { QCoreApplication::processEvents(); }
};

}  // namespace tq58::test
