// The platform's parts of a session on Windows, so far: no real adapters (the simulated bench
// only), and preferences kept in memory for the run, so nothing is read or stored.

#include "session/Platform.h"

namespace tq58 {

namespace {

// Lists nothing and opens nothing; a failed open says why, in one line, as the hint the log
// shows. Commands that need no adapter (hex-check, diff) work as everywhere.
class NoAdapters final : public AdapterPorts {
 public:
  std::vector<std::uint32_t> List(int) override { return {}; }
  std::unique_ptr<OpenPort> Open(std::uint32_t, int) override { return nullptr; }
  std::string LastOpenHint() const override { return *RealAdaptersUnsupported(); }
};

}  // namespace

std::unique_ptr<AdapterPorts> MakeRealAdapters(Clock&, bool) {
  return std::make_unique<NoAdapters>();
}

std::unique_ptr<PreferencesStore> MakePlatformPreferences(bool) {
  return std::make_unique<MemoryPreferences>();
}

std::optional<std::string> RealAdaptersUnsupported() {
  return "real adapters are not supported on Windows yet -- fix: use --simulate";
}

}  // namespace tq58
