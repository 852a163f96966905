#include "support/FakeAdapters.h"

#include <algorithm>

namespace tq58::test {

namespace {
bool Listable(const FakeAdapterEntry& e) { return e.type == FakeFt232R || e.type == FakeFtX; }
}  // namespace

// One opened adapter of the fake: every call goes to the fake's script and log.
class FakePort final : public OpenPort {
 public:
  explicit FakePort(FakeAdapters& fake) : f_(fake) {}
  ~FakePort() override {
    DrainBeforeClose(*this, f_.clock_);
    f_.calls.push_back("Close@" + std::to_string(f_.clock_.Now()));
  }
  FakePort(const FakePort&) = delete;
  FakePort& operator=(const FakePort&) = delete;

  int Write(const std::uint8_t* data, int count) override {
    std::vector<std::uint8_t> bytes(data, data + count);
    f_.writes.push_back(bytes);
    const int written = count - std::min(f_.writeShortBy, count);
    int result = f_.writeFails ? -1 : 0;
    if (written != count) result = -2;  // a short write is what the caller hears of
    if (f_.writeFails) return result;
    std::vector<std::uint8_t> answer;
    if (f_.respond) {
      answer = f_.respond(bytes);
    } else {
      if (f_.echo) answer = bytes;
      if (!f_.replies.empty()) {
        answer.insert(answer.end(), f_.replies.front().begin(), f_.replies.front().end());
        f_.replies.pop_front();
      }
    }
    f_.rx.insert(f_.rx.end(), answer.begin(), answer.end());
    return result;
  }

  int Read(std::uint8_t* buffer, int count) override {
    if (f_.readFails || (f_.readFailsWhen && f_.readFailsWhen())) return -1;
    int received = 0;
    while (received < count && !f_.rx.empty()) {
      buffer[received++] = f_.rx.front();
      f_.rx.pop_front();
    }
    if (received < count) f_.clock_.Sleep(f_.readTimeout);  // waited in vain for the rest
    return received;
  }

  void Purge() override {
    f_.calls.push_back("Purge(3)");
    ++f_.purges;
    f_.rx.clear();
  }

  std::optional<std::uint32_t> Unsent() override {
    f_.calls.push_back("GetStatus");
    if (f_.statusFails || (f_.statusFailsFrom >= 0 && f_.clock_.Now() >= f_.statusFailsFrom))
      return std::nullopt;
    const std::uint32_t unsent = f_.txBusyPolls > 0 ? 3u : 0u;
    if (f_.txBusyPolls > 0) --f_.txBusyPolls;
    return unsent;
  }

  bool DriveCbus(std::uint8_t change) override {
    f_.calls.push_back("GetBitMode");
    if (f_.getBitModeFails) return false;
    const std::uint8_t levels = CbusLevelsAfter(f_.cbusLevels, change);
    const auto mode = static_cast<std::uint8_t>(0xF0 | levels);
    f_.calls.push_back("SetBitMode(" + std::to_string(mode) + ",32)");
    f_.cbusLevels = levels;
    f_.bitModes.push_back({f_.clock_.Now(), mode});
    return true;
  }

 private:
  FakeAdapters& f_;
};

int FakeAdapters::CountWrites(const std::vector<std::uint8_t>& bytes) const {
  return static_cast<int>(std::count(writes.begin(), writes.end(), bytes));
}

std::vector<std::uint32_t> FakeAdapters::List(int max) {
  calls.push_back("List");
  std::vector<std::uint32_t> ids;
  for (const FakeAdapterEntry& e : adapters)
    if (Listable(e) && static_cast<int>(ids.size()) < max) ids.push_back(e.portId);
  return ids;
}

std::unique_ptr<OpenPort> FakeAdapters::Open(std::uint32_t portId, int) {
  for (std::size_t i = 0; i < adapters.size(); ++i) {
    if (!Listable(adapters[i]) || adapters[i].portId != portId) continue;
    calls.push_back("Open(" + std::to_string(i) + ")");
    if (adapters[i].openFails) return nullptr;
    return std::make_unique<FakePort>(*this);
  }
  return nullptr;
}

}  // namespace tq58::test
