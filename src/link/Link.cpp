#include "link/Link.h"

#include "link/Adapter.h"
#include "locale/Format.h"

namespace tq58 {

bool EnsureAdapterOpen(Ftd2xx& ftd, FtHandle& handleRef, std::uint32_t portId, int baudRate) {
  if (handleRef == 0) handleRef = OpenAdapter(ftd, portId, baudRate);
  return handleRef != 0;
}

bool Link::EnsureOpen() {
  return EnsureAdapterOpen(ftd, AdapterHandle, SelectedPortId, AdapterBaudRate);
}

void Link::Close() {
  if (AdapterHandle == 0) return;
  CloseAdapter(ftd, clock, AdapterHandle);
  AdapterHandle = 0;
}

void Link::SendFrame(const CommandFrame& frame) {
  if (AdapterHandle == 0) return;
  WriteBytes(ftd, AdapterHandle, frame.data(), 3);
  // A failed write shows in the echo's read as well.
  if (ReadBytes(ftd, AdapterHandle, ReplyBuffer.data(), 3) < 0) Close();
}

int Link::ReadReply(std::uint8_t* buffer, int count) {
  if (AdapterHandle == 0) return -1;
  const int received = ReadBytes(ftd, AdapterHandle, buffer, count);
  if (received < 0) Close();
  return received;
}

void Link::Purge() {
  if (AdapterHandle != 0) PurgeAdapter(ftd, AdapterHandle);
}

bool Link::ControlLines(std::uint8_t change) {
  constexpr std::uint8_t AllCbusOutputs = 0x0F;
  if (AdapterHandle == 0) return false;
  if (SetControlLines(ftd, AdapterHandle, AllCbusOutputs, change) == 0) return true;
  Close();
  return false;
}

void Link::Trace(const std::string& line) const {
  if (traceSink) traceSink(line);
}

std::string ByteTraceLine(int index, std::uint8_t value) {
  return Format("#%d -> 0x%02X (%d)", {index, static_cast<long long>(value),
                                       static_cast<long long>(value)});
}

std::string CellTraceLine(int address, std::uint8_t value) {
  return Format("Adr:%d -> 0x%02X (%d)", {static_cast<long long>(address),
                                          static_cast<long long>(value),
                                          static_cast<long long>(value)});
}

int WriteCellVerified(Link& link, std::uint8_t address, std::uint8_t value) {
  if (!link.EnsureOpen()) return -1;

  link.SendFrame(CellWriteFrame(address, value));
  if (link.TraceEnabled) link.Trace(CellTraceLine(address, value));
  link.Pause(333);

  link.SendFrame(CellReadFrame(address));
  link.Pause(250);
  std::uint8_t* reply = link.ReplyBuffer.data();
  if (link.ReadReply(reply, 2) != 2) return -1;
  if (reply[0] != reply[1]) return -1;
  if (link.TraceEnabled) link.Trace(CellTraceLine(address, reply[0]));
  return reply[0] == value ? value : -1;
}

}  // namespace tq58
