/*
 * Runs request and reply exchanges with one device over the open adapter. Exchange sends a frame,
 * takes in the echo, pauses, reads the reply and grades it. The open port is shared state: a
 * failed echo read, reply read or line change drops it through Forget, and later calls send
 * nothing until EnsureOpen opens one again.
 */
#include "link/Link.h"

#include <algorithm>

#include "tq58/Format.h"

namespace tq58 {

bool Link::EnsureOpen() {
  // The selected ID counts only at this moment: selecting another port while one is open has no
  // effect until Close or Forget.
  if (!port_) port_ = ports_.Open(selectedPortId_, AdapterBaudRate);
  return port_ != nullptr;
}

void Link::Close() { port_.reset(); }

void Link::Forget() {
  port_.reset();
  ++losses_;
}

int Link::SendBytes(const std::uint8_t* bytes, int count) {
  if (!port_) return -1;
  return port_->Write(bytes, count);
}

void Link::SendFrame(const CommandFrame& frame) {
  if (!port_) return;
  port_->Write(frame.data(), 3);
  // A failed write shows in the echo's read as well.
  if (port_->Read(replyBuffer_.data(), 3) < 0) Forget();
}

namespace {

bool Passes(ReplyCheck check, const DeviceCommand& command, const std::uint8_t* reply, int size) {
  switch (check) {
    case ReplyCheck::None:
      return true;
    case ReplyCheck::SumOfTheRest: {
      std::uint8_t sum = 0;
      for (int i = 0; i + 1 < size; ++i) sum = static_cast<std::uint8_t>(sum + reply[i]);
      // The size test keeps an empty reply from indexing byte -1. Bytes 0xF0, 0x20, 0x10 pass, as
      // 0x110 cut to a byte is 0x10.
      return size > 0 && sum == reply[size - 1];
    }
    case ReplyCheck::EchoesTheCode:
      return size == 1 && reply[0] == command.parameter;
    case ReplyCheck::TwoAlike:
      return size == 2 && reply[0] == reply[1];
  }
  return false;
}

}  // namespace

Reply Link::Exchange(const DeviceCommand& command, std::uint8_t value) {
  Reply reply;
  if (!port_) return reply;
  SendFrame(command.Frame(value));
  if (command.replyPause > 0) Pause(command.replyPause);
  if (command.replySize == 0) {
    // With no reply to judge, Ok means only that the adapter survived the echo's read; the echo's
    // bytes are not compared.
    reply.status = port_ ? Reply::Status::Ok : Reply::Status::Lost;
    return reply;
  }
  reply.received = ReadReply(reply.bytes.data(), command.replySize);
  if (reply.received < 0) {
    reply.received = 0;
    reply.status = Reply::Status::Lost;
    return reply;
  }
  // The copy starts at byte 0, over the echo; bytes past the received count keep their older
  // contents.
  std::copy_n(reply.bytes.begin(), reply.received, replyBuffer_.begin());
  if (reply.received != command.replySize && command.check != ReplyCheck::None)
    reply.status = Reply::Status::Short;
  else if (!Passes(command.check, command, reply.bytes.data(), reply.received))
    reply.status = Reply::Status::BadCheck;
  else
    reply.status = Reply::Status::Ok;
  return reply;
}

Reply Link::WriteCell(std::uint8_t address, std::uint8_t value) {
  // The address takes the command's place in the frame: value 7 for cell 3 goes out as 07 03 0A.
  const DeviceCommand write{"cell write", address, 0, 0, ReplyCheck::None, 0, 0, 1};
  return Exchange(write, value);
}

bool Link::Restart(std::span<const LineStep> steps) {
  // Every step takes its time, even after a failed one: a restart lasts as long whatever the
  // adapter did, and the operation after it finds the adapter gone.
  bool all = true;
  for (const LineStep& step : steps) {
    // The call stands left of && so that it runs even after an earlier step failed.
    all = ControlLines(step.Change()) && all;
    if (step.hold > 0) Pause(step.hold);
  }
  return all;
}

int Link::ReadReply(std::uint8_t* buffer, int count) {
  if (!port_) return -1;
  const int received = port_->Read(buffer, count);
  if (received < 0) Forget();
  return received;
}

void Link::Purge() {
  if (port_) port_->Purge();
}

bool Link::ControlLines(std::uint8_t change) {
  if (!port_) return false;
  if (port_->DriveCbus(change)) return true;
  Forget();
  return false;
}

void Link::Trace(const std::string& line) const {
  if (traceSink_) traceSink_(line);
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

// The result of the write itself is not looked at, since a lost adapter makes the following read
// fail too. The pause must come before the read, to let the device store the value. A confirmed
// value is 0 to 255, so -1 cannot be mistaken for one.
int WriteCellVerified(Link& link, std::uint8_t address, std::uint8_t value) {
  if (!link.EnsureOpen()) return -1;

  link.WriteCell(address, value);
  if (link.TraceEnabled()) link.Trace(CellTraceLine(address, value));
  link.Pause(protocol::CellStoreTime);

  const Reply read = link.Exchange(protocol::CellRead, address);
  if (!read.ok()) return -1;
  if (link.TraceEnabled()) link.Trace(CellTraceLine(address, read.bytes[0]));
  return read.bytes[0] == value ? value : -1;
}

}  // namespace tq58
