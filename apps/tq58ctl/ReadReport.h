#pragma once
// What `tq58ctl read` prints after a read-out: the setup fields and the live values, as text
// in their units (in the catalogue's language, as the window shows them) or as one JSON object
// of plain numbers.

#include <cstdint>
#include <span>
#include <string>

#include "link/Protocol.h"
#include "tq58/Gettext.h"
#include "tq58/SetupBlock.h"

struct cJSON;

namespace tq58 {

struct ReadReport {
  std::span<const std::uint8_t, 32> cells;  // the setup block as the device holds it
  ReadOutReply live;                         // the rest of the read-out
};

// The headings and the lists' items in the catalogue's language; the field names stand as they
// are.
std::string ReadReportText(const ReadReport& report, const Catalogue& catalogue);
std::string ReadReportJson(const ReadReport& report);
// The same object, to put into a command's own (cJSON_Delete it unless handed on).
cJSON* ReadReportObject(const ReadReport& report);

}  // namespace tq58
