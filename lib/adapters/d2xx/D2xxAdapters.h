#pragma once
// Real adapters through the adapter vendor's D2XX driver library (ftd2xx.dll on Windows), as
// the narrow adapter port. The library's calls come as a table (d2xx::Api): on Windows taken
// from the loaded library (D2xxLoader.h), in the tests from stand-ins, so everything here but
// the loading builds and runs on every platform.
//
// Threads: one lock serialises the listing and the opening (List, Open, PollBusEvents), which
// share the library's device list. An open port makes its calls on its own handle without the
// lock, beside the other ports. The finding of a failed open is kept per thread.

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tq58/Clock.h"
#include "tq58/Port.h"
#include "adapters/d2xx/D2xxApi.h"
#include "tq58/Format.h"
#include "tq58/Gettext.h"

namespace tq58 {

// The library as the program found it: its calls when it loaded with all of them, else why not.
struct D2xxLibrary {
  std::optional<d2xx::Api> api;
  std::string location;  // the file it was loaded from
  // Without api: what is missing, as a German identifier (a format when it has arguments),
  // said by D2xxLibraryProblem.
  std::string problem;
  std::vector<FormatArg> problemArgs;
};

// "the adapter driver's library ftd2xx.dll cannot be loaded (Windows error 126)"; in the
// catalogue's language, English by default.
std::string D2xxLibraryProblem(const D2xxLibrary& library,
                               const Catalogue& catalogue = BuiltInEnglish());

// One device as FT_GetDeviceInfoDetail describes it.
struct D2xxDevice {
  int index = 0;  // in the library's device list, as FT_Open takes it
  d2xx::Dword flags = 0;
  d2xx::Dword type = 0;
  d2xx::Dword locationId = 0;
  std::string serial;
  std::string description;
  std::uint32_t portId = 0;
};

// Every device the library lists whose details it gives, in its order (the flags tell what is
// open elsewhere); nothing when the list cannot be made.
std::optional<std::vector<D2xxDevice>> D2xxDevices(const d2xx::Api& api);

// From the serial number, which travels with the adapter, as on every platform; without one
// from the location ID (the USB port chain it is plugged into), which holds only while it
// stays in that port.
std::uint32_t D2xxPortId(const std::string& serial, d2xx::Dword locationId);

// Whether the device can be behind a chip of that type: FT232R or FT-X.
inline bool D2xxTakenType(d2xx::Dword type) {
  return type == d2xx::TypeFt232R || type == d2xx::TypeFtX;
}

// The texts below are in the catalogue's language (German identifiers), English by default: the
// adapters explain a failed open in English, as the window shows it; tq58ctl doctor says them
// in its language.

// "FT232R", "FT-X", "FT2232H", ...
std::string D2xxChipName(d2xx::Dword type, const Catalogue& catalogue = BuiltInEnglish());

// "adapter 2718281828 (FT232R, serial A50285BI)"; without a serial number its location.
std::string D2xxAdapterName(const D2xxDevice& device,
                            const Catalogue& catalogue = BuiltInEnglish());

// Why the library is of no use, with the fix: install the vendor's driver.
std::string D2xxLibraryMissingHint(const D2xxLibrary& library,
                                   const Catalogue& catalogue = BuiltInEnglish());

// Why FT_Open of that device failed with that status, with the fix.
std::string D2xxOpenFailureHint(const D2xxDevice& device, d2xx::Status status,
                                const Catalogue& catalogue = BuiltInEnglish());

class D2xxAdapters final : public AdapterPorts {
 public:
  // Read time-outs (the library's own) and the pauses of a closing port run on `clock`; a
  // failed open is also explained on `diagnostics` when it is not null.
  // The explanation is in the catalogue's language (the session's, which must outlive this
  // object).
  D2xxAdapters(Clock& clock, D2xxLibrary library, std::ostream* diagnostics,
               const Catalogue& catalogue = BuiltInEnglish());
  ~D2xxAdapters() override;
  D2xxAdapters(const D2xxAdapters&) = delete;
  D2xxAdapters& operator=(const D2xxAdapters&) = delete;

  // FT_CreateDeviceInfoList, then FT_GetDeviceInfoDetail for each index in turn: the PortIds
  // of the FT232R and FT-X in the library's order, at most max; a device whose details fail
  // is passed over. Nothing without the library.
  std::vector<std::uint32_t> List(int max) override;
  // Lists OpenAdapterCapacity, opens the first one with that PortId (FT_Open by its index) and
  // sets up its line: FT_SetBaudRate, FT_SetDataCharacteristics(8N1), FT_SetFlowControl(none),
  // FT_SetTimeouts(AdapterReadTimeoutMs, 0), unchecked: a failure shows up as a missing reply
  // later. An open port is independent of this object: it may outlive it.
  std::unique_ptr<OpenPort> Open(std::uint32_t portId, int baudRate) override;
  // Why the calling thread's last Open failed: the library is missing, or the adapter did not
  // open (held by another program, gone). Empty when the PortId is simply not listed: the
  // caller says so itself. Cleared by that thread's next list or open.
  std::string LastOpenHint() const override;
  // The FT232R and FT-X that arrived or left, found by listing at most every BusListIntervalMs
  // (on the clock) and comparing with the last list; the first call takes the adapters as they
  // are. A list that fails reports nothing and is made again at the next call. Leaves the last
  // open's finding alone.
  std::vector<BusEvent> PollBusEvents() override;

 private:
  // The taken devices in the library's order, at most max; nothing when it cannot list.
  std::optional<std::vector<D2xxDevice>> ListTaken(int max);
  void ReportOpenFailure(const std::string& hint);

  Clock& clock_;
  const D2xxLibrary library_;
  std::ostream* diagnostics_;
  const Catalogue& catalogue_;
  // Guards everything below, and the library's device list.
  mutable std::mutex mutex_;
  std::map<std::thread::id, std::string> openHints_;
  std::optional<std::vector<std::uint32_t>> known_;  // the bus events' last list
  bool relist_ = false;                              // the last list failed
  Millis lastListAt_ = 0;
};

}  // namespace tq58
