#pragma once
// The link to one device: the adapter call set, the clock, the open adapter, the reply
// buffer and where trace lines go. Exchanges run over it and need no window, so the window
// and the command line run the very same exchanges.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "link/Clock.h"
#include "link/Frames.h"
#include "link/Ftd2xx.h"

namespace tq58 {

inline constexpr int ReplyBufferSize = 64;
inline constexpr int AdapterBaudRate = 2400;

class Link {
 public:
  Link(Ftd2xx& adapters, Clock& time) : ftd(adapters), clock(time) {}
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  Ftd2xx& ftd;
  Clock& clock;

  FtHandle AdapterHandle = 0;      // 0 when none is open
  std::uint32_t SelectedPortId = 1;  // the adapter every exchange uses
  std::array<std::uint8_t, ReplyBufferSize> ReplyBuffer{};
  // Raw reply bytes into the log (switched on by the service console, never stored).
  bool TraceEnabled = false;
  // Where trace lines go; nothing is traced without it.
  std::function<void(const std::string&)> traceSink;

  // Opens the adapter of SelectedPortId at 2400 baud when none is open; true when one is open.
  bool EnsureOpen();
  // Closes the open adapter, if any.
  void Close();

  // The exchanges below do nothing (a read: -1) while no adapter is open. An adapter call that
  // fails, rather than running into its time-out, means the adapter is gone (pulled out, or
  // dead): its handle is closed and forgotten there and then, so that the next operation opens
  // the adapter anew or finds it missing, instead of talking into a handle that leads nowhere.

  // Writes the frame and reads its echo into ReplyBuffer bytes 0 to 2; neither is judged.
  void SendFrame(const CommandFrame& frame);
  // Reads count reply bytes into buffer; the count received, or -1 on an adapter error or
  // when no adapter is open.
  int ReadReply(std::uint8_t* buffer, int count);
  void Purge();
  // Drives CBUS0..3 as outputs; see SetControlLines. False when the adapter failed it.
  bool ControlLines(std::uint8_t change);
  void Pause(Millis ms) { clock.Sleep(ms); }
  // A line for the trace, whether or not tracing is on; callers decide.
  void Trace(const std::string& line) const;
};

// Opens the adapter of portId when handleRef is 0; an open adapter is left alone. True when
// an adapter is open afterwards.
bool EnsureAdapterOpen(Ftd2xx& ftd, FtHandle& handleRef, std::uint32_t portId, int baudRate);

// The untranslated trace line of one received byte: "#%d -> 0x%02X (%d)".
std::string ByteTraceLine(int index, std::uint8_t value);
// "Adr:%d -> 0x%02X (%d)".
std::string CellTraceLine(int address, std::uint8_t value);

// Writes a cell, reads it back; the value when the device confirms it, else -1.
int WriteCellVerified(Link& link, std::uint8_t address, std::uint8_t value);

}  // namespace tq58
