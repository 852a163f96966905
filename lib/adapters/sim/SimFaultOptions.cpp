/*
 * Turns fault texts into SimFault values, writes them back as text and applies them to a bench.
 * ParseSimFault splits the text into name, value and port, finds the name in FaultNames, and lets
 * Problem check port and value and fill in the fault. ApplySimFaults takes the faults in list
 * order and hands each to PlugIn or to ApplyToAdapter, which passes device faults on to
 * ApplyToDevice. The FaultNames table also serves the help text and SimFaultText, so a new fault
 * needs an entry there as well as cases in the switches.
 */
#include "adapters/sim/SimFaultOptions.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <system_error>

namespace tq58 {

namespace {

// One row of the table: the name to match, the kind it stands for, and the two columns of the
// help. The usage also appears in the error for a missing value.
struct FaultName {
  std::string_view name;
  SimFaultKind kind;
  std::string_view usage;
  std::string_view explanation;
};

constexpr std::string_view AnswerFfAlias = "block-answer-ff";

// Order matters twice: the help lists the rows as they stand, and NameOf takes the first row of a
// kind, so block-answers has to come before its alias.
constexpr FaultName FaultNames[] = {
    {"silent", SimFaultKind::Silent, "silent",
     "the device sends nothing (it still hears and acts)"},
    {"cut-replies", SimFaultKind::CutReplies, "cut-replies[=N[:K]]",
     "the next N replies (no N, or *: all) keep their first K bytes (default half)"},
    {"bad-checksum", SimFaultKind::BadChecksum, "bad-checksum[=N]",
     "the next N replies (no N, or *: all) get a bad checksum (last byte flipped)"},
    {"bad-readout", SimFaultKind::BadReadOut, "bad-readout[=N]",
     "the next N read-out replies (no N, or *: all) get a bad checksum; the rest stays good"},
    {"stuck-cell", SimFaultKind::StuckCell, "stuck-cell=A[:V]",
     "cell A (0..255) ignores every write; with V it holds V"},
    {"drop-writes", SimFaultKind::DropWrites, "drop-writes=A[:N]",
     "cell A (0..255) ignores its next N writes (default 1)"},
    {"calibration-ack", SimFaultKind::CalibrationAck, "calibration-ack=V",
     "calibration functions are not run but answered with byte V"},
    {"unplug-after", SimFaultKind::UnplugAfter, "unplug-after=MS",
     "the adapter is pulled out MS milliseconds after the start"},
    {"unplug-on-write", SimFaultKind::UnplugOnWrite, "unplug-on-write=N",
     "the adapter is pulled out at its N-th write"},
    {"plug-after", SimFaultKind::PlugAfter, "plug-after=MS",
     "one more adapter with a TQ58 (the next free port ID, or @ID) is plugged in MS ms after the "
     "start"},
    {"replug-after", SimFaultKind::ReplugAfter, "replug-after=MS",
     "the adapter, if pulled out by then, is plugged back in MS ms after the start"},
    {"swap-after", SimFaultKind::SwapAfter, "swap-after=MS",
     "MS ms after the program has closed the adapter (and not opened it again), the device is "
     "swapped for a new one (a new ID, the setup as from the factory): a line that never stops"},
    {"block-answers", SimFaultKind::BlockAnswers, "block-answers=B,...[*]",
     "the bootloader answers the next blocks with B (FF: hex) in turn; a final * repeats the last"},
    {AnswerFfAlias, SimFaultKind::BlockAnswers, AnswerFfAlias,
     "the bootloader answers every block with 0xFF (as block-answers=0xFF*)"},
    {"help", SimFaultKind::Help, "help", "lists these faults"},
};

// The match is exact, including case. The pointer leads into the static table, so it stays valid;
// null means the name is unknown.
const FaultName* FindName(std::string_view name) {
  for (const FaultName& f : FaultNames) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

// For BlockAnswers this gives "block-answers", never the alias, and that is the name under which
// SimFaultText can write out any list of answers.
std::string_view NameOf(SimFaultKind kind) {
  for (const FaultName& f : FaultNames) {
    if (f.kind == kind) return f.name;
  }
  return "help";
}

constexpr std::size_t ShownLength = 60;
constexpr char HexDigits[] = "0123456789ABCDEF";

// Outside text as a one-line error may show it: printable ASCII, other bytes as \xNN, and no
// longer than a line.
std::string Shown(std::string_view text) {
  std::string out;
  for (const char ch : text) {
    // Tested before each character, so exactly 60 printable characters pass unshortened and a 61st
    // turns into the dots. An escape begun at length 59 still goes in whole, giving 63 characters
    // before the dots.
    if (out.size() >= ShownLength) {
      out += "...";
      break;
    }
    // Where char is signed, a byte from 0x80 up would be negative and give a negative index into
    // HexDigits.
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c < 0x7F) {
      out += ch;
    } else {
      out += "\\x";
      out += HexDigits[c >> 4];
      out += HexDigits[c & 0x0F];
    }
  }
  return out;
}

std::string Hex(std::uint8_t value) {
  return std::string("0x") + HexDigits[value >> 4] + HexDigits[value & 0x0F];
}

// Reads `text` as a number from lo to hi; otherwise says why in `problem`.
std::optional<std::int64_t> ReadNumber(std::string_view text, std::string_view what,
                                       std::int64_t lo, std::int64_t hi, std::string& problem) {
  // Empty text is what SplitAt yields for a separator with nothing after it, as in "stuck-cell=",
  // so it is reported as missing and not as a bad number.
  if (text.empty()) {
    problem = "missing " + std::string(what);
    return std::nullopt;
  }
  std::string_view digits = text;
  const bool negative = digits.front() == '-';
  // The sign is taken off by hand because from_chars into an unsigned type accepts none; a second
  // '-' therefore makes the text no number.
  if (negative) digits.remove_prefix(1);
  int base = 10;
  // from_chars does not accept the 0x prefix, so it is removed here. A bare "0x" is too short for
  // this branch, is read as decimal, stops at the x and fails.
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits.remove_prefix(2);
  }
  std::uint64_t value = 0;
  const char* end = digits.data() + digits.size();
  const auto [stop, ec] = std::from_chars(digits.data(), end, value, base);
  // All characters must be used, so "12ms" is refused. A number too large for 64 bits gets past
  // this test on purpose: it is a number, and the range message below fits it better.
  if (digits.empty() || stop != end ||
      (ec != std::errc{} && ec != std::errc::result_out_of_range)) {
    problem = std::string(what) + " \"" + Shown(text) + "\" is not a number (decimal or 0x hex)";
    return std::nullopt;
  }
  // Both bounds must be 0 or more, because they are compared as unsigned values.
  const auto high = static_cast<std::uint64_t>(hi);
  // With a minus sign only "-0" can pass, and only where the range starts at 0. For 0..255, "-1"
  // is read as value 1 with the sign set and ends up out of range.
  const bool inRange =
      ec == std::errc{} &&
      (negative ? value == 0 && lo == 0 : value <= high && value >= static_cast<std::uint64_t>(lo));
  if (!inRange) {
    problem = std::string(what) + " " + Shown(text) + " out of range (" + std::to_string(lo) +
              ".." + std::to_string(hi) + ")";
    return std::nullopt;
  }
  return static_cast<std::int64_t>(value);
}

std::optional<int> ReadInt(std::string_view text, std::string_view what, int lo, int hi,
                           std::string& problem) {
  const auto n = ReadNumber(text, what, lo, hi, problem);
  if (!n) return std::nullopt;
  // The cast loses nothing, since ReadNumber has kept the value between two int bounds.
  return static_cast<int>(*n);
}

std::optional<std::uint8_t> ReadByte(std::string_view text, std::string_view what,
                                     std::string& problem) {
  const auto n = ReadNumber(text, what, 0, 255, problem);
  if (!n) return std::nullopt;
  return static_cast<std::uint8_t>(*n);
}

bool IsHexPair(std::string_view text) {
  // The casts are needed because isxdigit is undefined for negative values other than EOF.
  return text.size() == 2 && std::isxdigit(static_cast<unsigned char>(text[0])) &&
         std::isxdigit(static_cast<unsigned char>(text[1]));
}

// The text must have passed IsHexPair: two characters are read and the result of from_chars is
// ignored.
std::uint8_t HexPairValue(std::string_view pair) {
  std::uint8_t value = 0;
  std::from_chars(pair.data(), pair.data() + 2, value, 16);
  return value;
}

// A count of replies or writes, where * stands for every one.
std::optional<int> ReadCount(std::string_view text, std::string_view what, std::string& problem) {
  if (text == "*") return SimAlways;
  // The range starts at 1, since a count of 0 would set a fault that never occurs.
  return ReadInt(text, what, 1, SimFaultMaxCount, problem);
}

// An absent second part means there was no separator; an empty one means nothing followed it.
// Callers use a default for the first and report the second as missing. Both views point into the
// text that was split.
struct Pair {
  std::string_view first;
  std::optional<std::string_view> second;
};

Pair SplitAt(std::string_view text, char separator) {
  // Only the first separator splits, so "1:2:3" leaves "2:3" as the second part, which then fails
  // as a number.
  const auto at = text.find(separator);
  if (at == std::string_view::npos) return {text, std::nullopt};
  return {text.substr(0, at), text.substr(at + 1)};
}

// Fills in the fault's value part; returns false with `problem` set when it is wrong.
bool ReadValue(SimFault& f, std::string_view value, std::string& problem) {
  switch (f.kind) {
    case SimFaultKind::CutReplies: {
      // "3:10" gives count 3 and keep 10; plain "3" leaves keep at SimKeepHalf, the default of
      // SimFault.
      const Pair p = SplitAt(value, ':');
      const auto count = ReadCount(p.first, "reply count", problem);
      if (!count) return false;
      f.count = *count;
      if (p.second) {
        const auto keep = ReadInt(*p.second, "bytes kept", 0, 55, problem);
        if (!keep) return false;
        f.keep = *keep;
      }
      return true;
    }
    case SimFaultKind::BadChecksum:
    case SimFaultKind::BadReadOut: {
      const auto count = ReadCount(value, "reply count", problem);
      if (!count) return false;
      f.count = *count;
      return true;
    }
    case SimFaultKind::StuckCell:
    case SimFaultKind::DropWrites: {
      const Pair p = SplitAt(value, ':');
      const auto cell = ReadInt(p.first, "cell address", 0, 255, problem);
      if (!cell) return false;
      f.cell = *cell;
      if (!p.second) {
        // The default count in SimFault is SimAlways, which DropCellWrites would take as a release
        // of the cell, so the single write has to be set here.
        if (f.kind == SimFaultKind::DropWrites) f.count = 1;
        return true;
      }
      if (f.kind == SimFaultKind::StuckCell) {
        f.value = ReadByte(*p.second, "cell value", problem);
        return f.value.has_value();
      }
      // ReadInt and not ReadCount: a * would become SimAlways, and DropCellWrites releases the
      // cell for any count below 1.
      const auto count = ReadInt(*p.second, "write count", 1, SimFaultMaxCount, problem);
      if (!count) return false;
      f.count = *count;
      return true;
    }
    case SimFaultKind::CalibrationAck:
      f.value = ReadByte(value, "acknowledgement byte", problem);
      return f.value.has_value();
    case SimFaultKind::UnplugAfter:
    case SimFaultKind::PlugAfter:
    case SimFaultKind::ReplugAfter:
    case SimFaultKind::SwapAfter: {
      const auto ms = ReadNumber(value, "delay in ms", 0, SimFaultMaxDelayMs, problem);
      if (!ms) return false;
      f.delayMs = *ms;
      return true;
    }
    case SimFaultKind::UnplugOnWrite: {
      const auto n = ReadInt(value, "write number", 1, SimFaultMaxCount, problem);
      if (!n) return false;
      f.count = *n;
      return true;
    }
    case SimFaultKind::BlockAnswers: {
      // Each round takes the text up to the next comma. "FF,00*" first gives 0xFF with "00*" left
      // over; the second round strips the star, sets repeatLast, adds 0x00 and returns.
      std::string_view rest = value;
      while (true) {
        const Pair p = SplitAt(rest, ',');
        std::string_view item = p.first;
        if (!item.empty() && item.back() == '*') {
          // Text after a comma means this is not the last answer, so "FF*,00" is refused.
          if (p.second) {
            problem = "only the last block answer can repeat (*)";
            return false;
          }
          f.repeatLast = true;
          // A star on its own leaves an empty item, which ReadByte then reports as a missing block
          // answer.
          item.remove_suffix(1);
        }
        // Two hex digits are a byte as the trace shows it on the wire (FF, 00); anything
        // else reads as every number does.
        const auto answer = IsHexPair(item) ? std::optional<std::uint8_t>(HexPairValue(item))
                                            : ReadByte(item, "block answer", problem);
        // Answers read so far stay in f on failure; ParseSimFault discards the whole fault then.
        if (!answer) return false;
        f.answers.push_back(*answer);
        if (!p.second) return true;
        rest = *p.second;
      }
    }
    // Problem refuses a value for these kinds before it gets to ReadValue; the cases keep the
    // switch complete.
    case SimFaultKind::Help:
    case SimFaultKind::Silent:
      break;
  }
  return true;
}

// Whether the fault must, may or must not have a value.
enum class Takes { Nothing, Optional, Required };

Takes ValueTaken(const FaultName& name) {
  // Decided by name before the kind, because the alias shares its kind with block-answers, which
  // requires a value.
  if (name.name == AnswerFfAlias) return Takes::Nothing;
  switch (name.kind) {
    case SimFaultKind::Help:
    case SimFaultKind::Silent:
      return Takes::Nothing;
    case SimFaultKind::CutReplies:
    case SimFaultKind::BadChecksum:
    case SimFaultKind::BadReadOut:
      return Takes::Optional;
    // A new kind lands here and needs a value until it is given a case of its own.
    default:
      return Takes::Required;
  }
}

std::optional<std::string> Problem(const FaultName& name, std::optional<std::string_view> value,
                                   std::optional<std::string_view> port, SimFault& f) {
  std::string problem;
  // The port is checked before the value, so a text with both wrong reports the port. The returned
  // text is the error; nullopt means that f is complete.
  if (port) {
    if (name.kind == SimFaultKind::Help) return "help takes no port";
    const auto id = ReadNumber(*port, "port ID", 1, SimMaxPortId, problem);
    if (!id) return problem;
    f.port = static_cast<std::uint32_t>(*id);
  }
  switch (ValueTaken(name)) {
    case Takes::Nothing:
      if (value) return std::string(name.name) + " takes no value";
      return std::nullopt;
    case Takes::Optional:
      // Without a value the defaults of SimFault stand: all replies are affected, and cut-replies
      // keeps half of each.
      if (!value) return std::nullopt;
      break;
    case Takes::Required:
      if (!value) return std::string(name.name) + " needs a value: " + std::string(name.usage);
      break;
  }
  // Every path that gets here has a value, so the dereference is valid.
  if (!ReadValue(f, *value, problem)) return problem;
  return std::nullopt;
}

void ApplyToDevice(SimDevice& device, const SimFault& f) {
  SimDeviceFaults& faults = device.Faults();
  switch (f.kind) {
    case SimFaultKind::Silent:
      faults.silent = true;
      break;
    case SimFaultKind::CutReplies:
      faults.CutReplies(f.count, f.keep);
      break;
    case SimFaultKind::BadChecksum:
      faults.CorruptReplies(f.count, SimLastByte);
      break;
    case SimFaultKind::BadReadOut:
      faults.CorruptReadOuts(f.count);
      break;
    case SimFaultKind::StuckCell:
      // Without V the cell is blocked with whatever it holds now, so only the device's fault
      // settings are touched.
      if (f.value) {
        device.StickCell(f.cell, *f.value);
      } else {
        faults.StickCell(f.cell);
      }
      break;
    case SimFaultKind::DropWrites:
      faults.DropCellWrites(f.cell, f.count);
      break;
    case SimFaultKind::CalibrationAck:
      // ParseSimFault always sets the value for this kind; the fallback covers a SimFault filled
      // in by other code. No count is passed, so the wrong answer stays for good.
      faults.WrongCalibrationAck(f.value.value_or(0));
      break;
    case SimFaultKind::BlockAnswers:
      faults.ScriptBlockAnswers(f.answers, f.repeatLast);
      break;
    // These act on the adapter or the bench, so the device has nothing to do for them.
    case SimFaultKind::Help:
    case SimFaultKind::UnplugAfter:
    case SimFaultKind::UnplugOnWrite:
    case SimFaultKind::PlugAfter:
    case SimFaultKind::ReplugAfter:
    case SimFaultKind::SwapAfter:
      break;
  }
}

void ApplyToAdapter(SimBench& bench, SimAdapter& adapter, const SimFault& f, Millis start) {
  switch (f.kind) {
    case SimFaultKind::SwapAfter:
      // The lambda asks for an ID when it is called, not now. It holds the bench by reference, so
      // the bench must still exist whenever the adapter calls it.
      adapter.SwapAfterClose(f.delayMs, [&bench] { return bench.NextSwappedId(); });
      break;
    case SimFaultKind::UnplugAfter:
      // UnplugAt gets a time on the bench's clock, not a delay, hence the addition of start.
      adapter.UnplugAt(start + f.delayMs);
      break;
    case SimFaultKind::UnplugOnWrite:
      adapter.UnplugOnWrite(f.count);
      break;
    case SimFaultKind::ReplugAfter:
      adapter.PlugAt(start + f.delayMs);
      break;
    case SimFaultKind::PlugAfter:
      break;  // adds an adapter of its own (PlugIn)
    default:
      // An adapter may have no device behind it; the fault is then dropped without an error.
      if (SimDevice* device = adapter.Device()) ApplyToDevice(*device, f);
      break;
  }
}

// A new adapter, out until start + the fault's delay; left out when its PortId is taken.
void PlugIn(SimBench& bench, const SimFault& f, Millis start) {
  const std::uint32_t portId = f.port.value_or(bench.FreePortId());
  // Port ID 0 stands for none free, as valid IDs start at 1. A taken ID is left alone so that no
  // two adapters share one.
  if (portId == 0 || bench.FindAdapter(portId)) return;
  SimAdapterConfig config = SimulatedAdapter(portId);
  // Set before AddAdapter, so the bench does not show the adapter before its time.
  config.plugged = false;
  bench.AddAdapter(std::move(config)).PlugAt(start + f.delayMs);
}

std::string CountText(int count) {
  return count == SimAlways ? "*" : std::to_string(count);
}

}  // namespace

std::optional<SimFault> ParseSimFault(std::string_view text, std::string& error) {
  error.clear();
  // The port is cut off first, so '=' is looked for only in front of it: "stuck-cell=5:0x10@2"
  // gives the name stuck-cell, the value "5:0x10" and the port "2".
  const Pair atPort = SplitAt(text, '@');
  const Pair atValue = SplitAt(atPort.first, '=');
  const std::string prefix = "--fault \"" + Shown(text) + "\": ";
  // Without this test the empty text would be reported as an unknown fault with an empty name.
  if (text.empty()) {
    error = prefix + "empty (--fault help lists the faults)";
    return std::nullopt;
  }
  const FaultName* name = FindName(atValue.first);
  if (!name) {
    error = prefix + "unknown fault \"" + Shown(atValue.first) + "\" (--fault help lists them)";
    return std::nullopt;
  }
  SimFault f;
  f.kind = name->kind;
  // Filled in here because the alias takes no value, so Problem returns without calling ReadValue.
  if (name->name == AnswerFfAlias) {
    f.answers = {SimBlockFaulty};
    f.repeatLast = true;
  }
  if (const auto problem = Problem(*name, atValue.second, atPort.second, f)) {
    error = prefix + *problem;
    return std::nullopt;
  }
  return f;
}

std::string SimFaultText(const SimFault& f) {
  std::string text(NameOf(f.kind));
  switch (f.kind) {
    case SimFaultKind::CutReplies:
      // The count can be left out only if keep is the default too, since K is read only after N.
      // All replies cut to 10 bytes become "cut-replies=*:10", three replies cut to half
      // "cut-replies=3", and both defaults give the bare name.
      if (f.count != SimAlways || f.keep != SimKeepHalf) text += "=" + CountText(f.count);
      if (f.keep != SimKeepHalf) text += ":" + std::to_string(f.keep);
      break;
    case SimFaultKind::BadChecksum:
    case SimFaultKind::BadReadOut:
      if (f.count != SimAlways) text += "=" + CountText(f.count);
      break;
    case SimFaultKind::StuckCell:
      text += "=" + std::to_string(f.cell);
      if (f.value) text += ":" + Hex(*f.value);
      break;
    case SimFaultKind::DropWrites:
      // The count is written even when it is 1, the default, and reads back as the same number.
      text += "=" + std::to_string(f.cell) + ":" + std::to_string(f.count);
      break;
    case SimFaultKind::CalibrationAck:
      text += "=" + Hex(f.value.value_or(0));
      break;
    case SimFaultKind::UnplugAfter:
    case SimFaultKind::PlugAfter:
    case SimFaultKind::ReplugAfter:
    case SimFaultKind::SwapAfter:
      text += "=" + std::to_string(f.delayMs);
      break;
    case SimFaultKind::UnplugOnWrite:
      text += "=" + std::to_string(f.count);
      break;
    case SimFaultKind::BlockAnswers:
      // Hex writes four characters such as 0x10, so ReadValue takes them through ReadByte and not
      // as a hex pair; both ways give the same byte. A fault made from the alias comes out as a
      // block-answers list.
      for (std::size_t i = 0; i < f.answers.size(); ++i)
        text += (i == 0 ? "=" : ",") + Hex(f.answers[i]);
      if (f.repeatLast) text += "*";
      break;
    case SimFaultKind::Help:
    case SimFaultKind::Silent:
      break;
  }
  // The port goes last, where ParseSimFault expects it: it takes everything after the first '@' as
  // the port ID.
  if (f.port) text += "@" + std::to_string(*f.port);
  return text;
}

void ApplySimFaults(SimBench& bench, const std::vector<SimFault>& faults) {
  // Read once, so the delays of all faults in the list count from the same moment.
  const Millis start = bench.GetClock().Now();
  for (const SimFault& f : faults) {
    if (f.kind == SimFaultKind::PlugAfter) {
      PlugIn(bench, f, start);
      continue;
    }
    // The adapter count is asked for again for each fault, so after plug-after=500@3 a following
    // silent@3 finds the new adapter, even though it is not plugged in yet.
    for (std::size_t i = 0; i < bench.AdapterCount(); ++i) {
      SimAdapter& adapter = bench.Adapter(i);
      if (f.port && adapter.Config().portId != *f.port) continue;
      ApplyToAdapter(bench, adapter, f, start);
    }
  }
}

std::string SimFaultHelp() {
  // The longest usage sets the column: with two spaces before it and at least two after, every
  // explanation starts width + 4 characters into its line.
  std::size_t width = 0;
  for (const FaultName& f : FaultNames) width = std::max(width, f.usage.size());
  std::string help =
      "Faults of the simulated devices (--fault F, repeatable; F@ID: the adapter with that port\n"
      "ID only, otherwise every one; numbers decimal or 0x hex):\n";
  for (const FaultName& f : FaultNames) {
    help += "  ";
    help += f.usage;
    help.append(width + 2 - f.usage.size(), ' ');
    help += f.explanation;
    help += '\n';
  }
  return help;
}

}  // namespace tq58
