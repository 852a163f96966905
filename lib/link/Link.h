#pragma once
// The link to one device: the adapter call set, the clock, the open adapter, the reply
// buffer and where trace lines go. Exchanges run over it and need no window, so the window
// and the command line run the very same exchanges.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "tq58/Clock.h"
#include "Frames.h"
#include "Protocol.h"
#include "tq58/Port.h"

namespace tq58 {

inline constexpr int ReplyBufferSize = 64;
inline constexpr int AdapterBaudRate = 2400;

// What one exchange brought: the reply after the echo and whether it passed its check.
struct Reply {
  enum class Status {
    Ok,
    NoAdapter,  // none open: nothing was sent
    Lost,       // the adapter failed a call, and is forgotten
    Short,      // fewer bytes than the reply has came within the time-out
    BadCheck,   // all came, and the check failed
  };
  Status status = Status::NoAdapter;
  int received = 0;  // reply bytes that came
  std::array<std::uint8_t, ReplyBufferSize> bytes{};
  bool ok() const { return status == Status::Ok; }
  // All the reply's bytes came, whatever the check said.
  bool complete() const { return status == Status::Ok || status == Status::BadCheck; }
};

class Link {
 public:
  Link(AdapterPorts& ports, Clock& time) : ports_(ports), clock_(time) {}
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  // The adapters it can open, and the session's clock.
  AdapterPorts& Ports() { return ports_; }
  Clock& Time() const { return clock_; }

  // The adapter every exchange uses.
  std::uint32_t SelectedPortId() const { return selectedPortId_; }
  void SelectPort(std::uint32_t portId) { selectedPortId_ = portId; }
  bool IsOpen() const { return port_ != nullptr; }
  // How often an adapter call failed and the adapter was forgotten: an operation that sees it
  // grow knows that its adapter went away under it, rather than that it could not be opened.
  int Losses() const { return losses_; }
  // The last reply the trace shows (the echo, then what followed it).
  const std::array<std::uint8_t, ReplyBufferSize>& ReplyBuffer() const { return replyBuffer_; }
  // Raw reply bytes into the log (switched on by the service console, never stored).
  bool TraceEnabled() const { return traceEnabled_; }
  void SetTraceEnabled(bool on) { traceEnabled_ = on; }
  // Where trace lines go; nothing is traced without it.
  void SetTraceSink(std::function<void(const std::string&)> sink) { traceSink_ = std::move(sink); }

  // Opens the adapter of SelectedPortId at 2400 baud when none is open; true when one is open.
  bool EnsureOpen();
  // Closes the open adapter, if any.
  void Close();

  // The exchanges below do nothing (a read: -1) while no adapter is open. An adapter call that
  // fails, rather than running into its time-out, means the adapter is gone (pulled out, or
  // dead): it is closed and forgotten there and then, so that the next operation opens the
  // adapter anew or finds it missing, instead of talking into a port that leads nowhere.

  // The one exchange of a command: its frame (with value as frame byte 0: a cell read's
  // address, a cell write's value), the echo, the command's pause, its reply, the check. The
  // reply is returned; ReplyBuffer shows it too, for the trace and the memory editor's eyes
  // only: no operation takes data from it.
  Reply Exchange(const DeviceCommand& command, std::uint8_t value);
  Reply Exchange(const DeviceCommand& command) { return Exchange(command, command.parameter); }
  // A cell write: the frame and its echo, nothing after it.
  Reply WriteCell(std::uint8_t address, std::uint8_t value);
  // The steps of a restart, one line change and its hold after the other; false when the
  // adapter failed one.
  bool Restart(std::span<const LineStep> steps);

  // Bytes as they are, for the bootloader, which speaks frames of its own: 0 when all went
  // out, -1 when the adapter failed the write (or none is open), -2 when fewer went. A failed
  // write shows in the read after it, which forgets the adapter.
  int SendBytes(const std::uint8_t* bytes, int count);

  // Reads count reply bytes into buffer; the count received, or -1 on an adapter error or
  // when no adapter is open.
  int ReadReply(std::uint8_t* buffer, int count);
  void Purge();
  void Pause(Millis ms) { clock_.Sleep(ms); }
  // A line for the trace, whether or not tracing is on; callers decide.
  void Trace(const std::string& line) const;

 private:
  // Writes the frame and reads its echo into ReplyBuffer bytes 0 to 2; neither is judged.
  void SendFrame(const CommandFrame& frame);
  // Drives CBUS0..3 as outputs; see OpenPort::DriveCbus. False when the adapter failed it.
  bool ControlLines(std::uint8_t change);
  // An adapter call failed: the adapter is closed and forgotten.
  void Forget();

  AdapterPorts& ports_;
  Clock& clock_;
  std::unique_ptr<OpenPort> port_;  // none when no adapter is open
  std::uint32_t selectedPortId_ = 1;
  std::array<std::uint8_t, ReplyBufferSize> replyBuffer_{};
  int losses_ = 0;
  bool traceEnabled_ = false;
  std::function<void(const std::string&)> traceSink_;
};

// The untranslated trace line of one received byte: "#%d -> 0x%02X (%d)".
std::string ByteTraceLine(int index, std::uint8_t value);
// "Adr:%d -> 0x%02X (%d)".
std::string CellTraceLine(int address, std::uint8_t value);

// Writes a cell, reads it back; the value when the device confirms it, else -1.
int WriteCellVerified(Link& link, std::uint8_t address, std::uint8_t value);

}  // namespace tq58
