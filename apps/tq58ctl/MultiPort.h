#pragma once
// A device command on several adapters at once (--port 1,2,5 or --port all): each adapter gets
// a device of its own and runs the command in a thread of its own; they share only the output,
// where each line carries its port ID, and the console, which asks each question once for all.
// A summary ends the output: a line per adapter with its device ID and OK or the reason.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tq58ctl/Commands.h"
#include "session/Session.h"

namespace tq58 {

// What --port says: one port ID, several ("1,2,5"), or every adapter on the bus ("all").
struct PortChoice {
  std::vector<std::uint32_t> ids;  // in the order given, without repeats
  bool all = false;
  bool several() const { return all || ids.size() > 1; }
};
// Nothing, with the reason in `error`, when the text is none of them.
std::optional<PortChoice> ParsePortChoice(std::string_view text, std::string& error);

// The commands that may run on several adapters.
bool RunsOnSeveralPorts(std::string_view command);

// Runs the command on each adapter of the choice; ExitOk only when every one succeeded.
int RunOnPorts(const Command& command, const PortChoice& choice, const CtlOptions& options,
               Session& session, Console& console, CtlEnvironment& env);

}  // namespace tq58
