// What the records read from outside: a report's lines (a spool read back by the sender and by
// records), the dates of the command line and the database addresses shown. Any text is read
// without harm; a line read as a record writes a line that reads back as the same record; a
// bound is a time as the records write them; a masked address has no password left to mask.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "records/Address.h"
#include "records/Query.h"
#include "station/Report.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const std::optional<tq58::DeviceRecord> record = tq58::ParseRecordLine(text)) {
    const std::string line = tq58::RecordLine(*record);
    Require(line.find('\n') == std::string::npos);
    const std::optional<tq58::DeviceRecord> again = tq58::ParseRecordLine(line);
    Require(again.has_value());
    Require(tq58::RecordLine(*again) == line);
  }
  for (const bool endOfDay : {false, true}) {
    if (const std::optional<std::string> bound = tq58::QueryTime(text, endOfDay)) {
      Require(bound->size() == 24 && (*bound)[10] == 'T' && bound->back() == 'Z');
    }
  }
  const std::string shown = tq58::MaskedAddress(text);
  Require(tq58::MaskedAddress(shown) == shown);
  return 0;
}
