/*
 * Builds the frames the sim tests send and moves them over one port on one virtual clock. Restart
 * comes first: it drives the CBUS lines and empties the queues, so that the next read starts at
 * the echo of the next write. Exchange then reads the echo before the reply, and ReadOut and
 * WriteCell are single frames sent through it.
 */
#include "sim/SimFixture.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace tq58::simtest {

Bytes Frame(std::uint8_t parameter, std::uint8_t command) {
  // The cast drops the carry: F0 and FF add up to 1EF, and EF is sent.
  return {parameter, command, static_cast<std::uint8_t>(parameter + command)};
}

std::uint8_t Sum8(const Bytes& bytes, std::size_t count) {
  const auto end = bytes.begin() + static_cast<std::ptrdiff_t>(count);
  return static_cast<std::uint8_t>(std::accumulate(bytes.begin(), end, 0) & 0xFF);
}

// Built at its full size in one go: growing a two-byte vector by insert makes GCC 12 at -O2
// warn (-Warray-bounds) about a copy it never does.
Bytes BlockFrame(int block, const std::uint8_t* data) {
  constexpr std::size_t Size = 2 + SimBootBlockSize + 1;
  Bytes frame(Size);
  frame[0] = static_cast<std::uint8_t>(block & 0xFF);
  frame[1] = static_cast<std::uint8_t>(block >> 8);
  std::copy(data, data + SimBootBlockSize, frame.begin() + 2);
  frame[Size - 1] = Sum8(frame, Size - 1);
  return frame;
}

SimFixture::SimFixture(SimAdapterConfig config)
    : adapter(bench.AddAdapter(std::move(config))),
      device(adapter.Device()),
      port(bench.Open(adapter.Config().portId, 2400)) {}

void SimFixture::RunLines(const std::vector<LineStep>& steps) {
  for (const LineStep& step : steps) {
    if (step.change != 0) port->DriveCbus(step.change);
    clock.Sleep(step.pause);
  }
}

void SimFixture::Restart(const std::vector<LineStep>& steps) {
  RunLines(steps);
  port->Purge();
  clock.Sleep(50);
}

Bytes SimFixture::Read(int count) {
  Bytes bytes(static_cast<std::size_t>(count));
  const int n = port->Read(bytes.data(), count);
  // A negative count from the port becomes an empty result; cast as it stands it would ask for a
  // huge vector.
  bytes.resize(static_cast<std::size_t>(n < 0 ? 0 : n));
  return bytes;
}

Reply SimFixture::Exchange(const Bytes& out, int replyLength) {
  port->Write(out.data(), static_cast<int>(out.size()));
  Reply r;
  r.echo = Read(static_cast<int>(out.size()));
  if (replyLength > 0) r.reply = Read(replyLength);
  return r;
}

Bytes SimFixture::ReadOut() {
  Bytes reply = Exchange(Frame(0xDD, 0xFF), 56).reply;
  if (reply.size() != 56) reply.clear();
  return reply;
}

void SimFixture::WriteCell(int address, std::uint8_t value) {
  // The address travels as the command byte: 0x2A into cell 3 goes out as 2A 03 2D.
  Exchange(Frame(value, static_cast<std::uint8_t>(address)), 0);
}

}  // namespace tq58::simtest
