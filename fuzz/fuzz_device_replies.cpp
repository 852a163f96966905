// Feeds arbitrary device replies to the operations that judge them: connect, version query,
// read-out and the settings transfer with its read-back.

#include <cstddef>
#include <cstdint>

#include "state/App.h"
#include "state/Operations.h"
#include "support/FakeAdapters.h"
#include "support/ScriptedHost.h"
#include "tq58/Connection.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tq58;
  VirtualClock clock;
  test::FakeAdapters ftd(clock);
  ftd.adapters = {test::FakeAdapterEntry{}};
  std::size_t at = 0;
  // Each write is answered with the next chunk of the input: a length byte, then the bytes.
  ftd.respond = [&](const std::vector<std::uint8_t>&) {
    std::vector<std::uint8_t> out;
    if (at >= size) return out;
    const std::size_t n = data[at++];
    for (std::size_t i = 0; i < n && at < size; ++i) out.push_back(data[at++]);
    return out;
  };
  test::ScriptedHost host;
  App app(ftd, host, clock);
  app.device.SetTraceEnabled(size > 0 && (data[0] & 1));
  ConnectDevice(app);
  QueryVersion(app.device);
  bbReadClick(app);
  app.WarningsEnabled = false;
  bbSendClick(app);
  return 0;
}
