#include "device/Exchange.h"

#include "link/Adapter.h"
#include "locale/Format.h"

namespace tq58 {

void EnsureAdapterOpen(App& app, FtHandle& handleRef, std::uint32_t portId, int baudRate) {
  if (handleRef != 0) return;
  handleRef = OpenAdapter(app.ftd, portId, baudRate);
  app.form.cbCom.setColour(handleRef != 0 ? Colour::Lime : Colour::Red);
}

void SendFrame(App& app, const CommandFrame& frame) {
  WriteBytes(app.ftd, app.AdapterHandle, frame.data(), 3);
  ReadBytes(app.ftd, app.AdapterHandle, app.ReplyBuffer.data(), 3);
}

int ReadReply(App& app, std::uint8_t* buffer, int count) {
  if (app.AdapterHandle == 0) return -1;
  return ReadBytes(app.ftd, app.AdapterHandle, buffer, count);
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

int WriteCellVerified(App& app, std::uint8_t address, std::uint8_t value) {
  int result = -1;
  EnsureAdapterOpen(app, app.AdapterHandle, app.SelectedPortId, AdapterBaudRate);
  if (app.AdapterHandle == 0) return -1;

  SendFrame(app, CellWriteFrame(address, value));
  if (app.TraceEnabled) app.Log(CellTraceLine(address, value));
  app.Pause(333);

  SendFrame(app, CellReadFrame(address));
  app.Pause(250);
  std::uint8_t* reply = app.ReplyBuffer.data();
  if (ReadReply(app, reply, 2) != 2) return -1;
  if (reply[0] != reply[1]) return -1;
  if (reply[0] == value) result = value;
  if (app.TraceEnabled) app.Log(CellTraceLine(address, reply[0]));
  return result;
}

}  // namespace tq58
