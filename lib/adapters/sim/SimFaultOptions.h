#pragma once
// Faults of the simulated bench chosen by name at run time: the text of a --fault option
// (tq58-manager --simulate, tq58ctl --simulate) parsed into a SimFault and applied to the
// adapters and devices of a SimBench.
//
// A fault is written NAME, NAME=VALUE, optionally followed by @PORT; SimFaultHelp() lists the
// names. Without @PORT a fault applies to every adapter of the bench (and the device behind
// it) at the moment it is applied; with it, to the adapter with that PortId only (1..N with
// --simulate=N, or one plugged in by plug-after). plug-after adds an adapter, unplugged until
// its time comes, with the PortId given by @PORT or else the lowest one free; faults after it
// in the list apply to it as to the others. Numbers are
// decimal or hexadecimal with 0x; a block answer of two hex digits (FF, 00) is the byte as the
// trace shows it on the wire. Counted faults wear off per device: cut-replies=3 spoils the
// next three replies of each device it applies to.
//
// Each device holds one setting of cut-replies, bad-checksum, calibration-ack and
// block-answers, and each adapter one unplug time and one write countdown, so of two such
// faults for the same device the later one counts; stuck-cell and drop-writes keep one setting
// per cell, so faults on different cells add up. An adapter holds any number of plug times
// (replug-after, and its plug-after), each of which plugs it back in if it is out then. The
// times of unplug-after, plug-after and replug-after count from ApplySimFaults, on the bench's
// clock; swap-after's from each close of the adapter that the program does not follow with an
// open before the time comes (SimAdapter::SwapAfterClose), and the swap is made when the bus
// is looked at.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tq58/Clock.h"
#include "adapters/sim/SimBench.h"
#include "adapters/sim/SimDeviceFaults.h"

namespace tq58 {

enum class SimFaultKind {
  Help,            // "help": the caller prints SimFaultHelp(); applying it does nothing
  Silent,          // silent
  CutReplies,      // cut-replies[=N[:K]]
  BadChecksum,     // bad-checksum[=N]
  BadReadOut,      // bad-readout[=N]
  StuckCell,       // stuck-cell=A[:V]
  DropWrites,      // drop-writes=A[:N]
  CalibrationAck,  // calibration-ack=V
  UnplugAfter,     // unplug-after=MS
  UnplugOnWrite,   // unplug-on-write=N
  BlockAnswers,    // block-answers=B,B,...[*], block-answer-ff
  PlugAfter,       // plug-after=MS: one more adapter, plugged in then
  ReplugAfter,     // replug-after=MS: the adapter, pulled out, plugged back in then
  SwapAfter,       // swap-after=MS: MS after each close, a new device in place of the one
};

struct SimFault {
  SimFaultKind kind = SimFaultKind::Help;
  // CutReplies, BadChecksum, BadReadOut: how many replies (SimAlways: every one); DropWrites: how
  // many writes; UnplugOnWrite: the write that finds the adapter gone (1: the first).
  int count = SimAlways;
  // CutReplies: the bytes each reply keeps (SimKeepHalf: the first half).
  int keep = SimKeepHalf;
  // StuckCell, DropWrites: the cell address.
  int cell = 0;
  // StuckCell: the value the cell holds from then on (none: the one it has);
  // CalibrationAck: the acknowledgement byte.
  std::optional<std::uint8_t> value;
  // UnplugAfter, PlugAfter, ReplugAfter: milliseconds after ApplySimFaults; SwapAfter: after
  // each close of the adapter.
  Millis delayMs = 0;
  // BlockAnswers: the answers in order; with repeatLast the last one answers every later block.
  std::vector<std::uint8_t> answers;
  bool repeatLast = false;
  // The adapter it applies to; none: every adapter of the bench. PlugAfter: the new adapter's
  // PortId; none: the lowest one free.
  std::optional<std::uint32_t> port;

  bool operator==(const SimFault&) const = default;
};

// The largest count a counted fault takes, and the longest unplug-after, plug-after and
// replug-after. Port IDs run from 1 to SimMaxPortId.
inline constexpr int SimFaultMaxCount = 1000000;
inline constexpr Millis SimFaultMaxDelayMs = 2147483647;

// Parses one --fault text. On failure returns nothing and sets `error` to one line that
// starts with "--fault " and the text (shortened, control characters escaped) and names what
// was wrong: an unknown fault, a value missing or not wanted, a bad number, one out of range.
std::optional<SimFault> ParseSimFault(std::string_view text, std::string& error);

// The fault written the way ParseSimFault reads it back to the same SimFault.
std::string SimFaultText(const SimFault& fault);

// Applies the faults in order to the adapters (and their devices) of the bench. Faults for a
// PortId the bench does not have, device faults on an adapter with nothing behind it, and a
// plug-after whose PortId the bench has already (or with every PortId taken), are left out.
void ApplySimFaults(SimBench& bench, const std::vector<SimFault>& faults);

// The list of faults for --fault help: a line of introduction, then one line per fault.
std::string SimFaultHelp();

}  // namespace tq58
