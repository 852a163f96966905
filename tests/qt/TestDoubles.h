#pragma once
// Doubles for the window tests: three attached FT232R adapters with no device that answers,
// and a host that records instead of showing boxes.

#include <QCoreApplication>
#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "state/Host.h"
#include "tq58/Port.h"

namespace tq58::test {

class ThreeAdapters final : public AdapterPorts {
 public:
  static constexpr std::array<std::uint32_t, 3> PortIds = {101, 202, 303};
  int listings = 0;  // how often the list was built

  std::vector<std::uint32_t> List(int max) override {
    ++listings;
    const auto n = std::min<std::size_t>(PortIds.size(), static_cast<std::size_t>(std::max(max, 0)));
    return {PortIds.begin(), PortIds.begin() + static_cast<std::ptrdiff_t>(n)};
  }
  // Listed but busy: nothing opens, so no operation gets as far as the wire.
  std::unique_ptr<OpenPort> Open(std::uint32_t, int) override { return nullptr; }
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
