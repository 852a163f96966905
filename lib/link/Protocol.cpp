/*
 * Decodes and checks the read-out reply. Decoding does not test the checksum, so ReadOutChecksumOk
 * has to be asked separately; both expect all 56 bytes to be present.
 */
#include "link/Protocol.h"

namespace tq58 {

namespace {
std::uint16_t Word(const std::uint8_t* b, int at) {
  // High byte first: 0x12, 0x34 becomes 0x1234.
  return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]);
}
}  // namespace

std::uint8_t ByteSum(const std::uint8_t* bytes, int n) {
  unsigned sum = 0;
  for (int i = 0; i < n; ++i) sum += bytes[i];
  return static_cast<std::uint8_t>(sum & 0xFF);
}

ReadOutReply DecodeReadOutReply(const std::uint8_t* b) {
  ReadOutReply r;
  r.ADC = Word(b, readout::ADC);
  r.ADC_RefStart = Word(b, readout::ADC_RefStart);
  r.DAC = Word(b, readout::DAC);
  // The six words fill bytes 38 to 49, right up to StateBits at 50.
  for (int i = 0; i < 6; ++i) r.Gaps[i] = Word(b, readout::Gaps + 2 * i);
  r.StateBits = b[readout::StateBits];
  r.FwVersion = b[readout::FwVersion];
  r.DeviceId = Word(b, readout::DeviceId);
  r.MgrVersion = b[readout::MgrVersion];
  r.Checksum = b[readout::Checksum];
  return r;
}

bool ReadOutChecksumOk(const std::uint8_t* bytes) {
  return ByteSum(bytes, ReadOutChecksumIndex) == bytes[ReadOutChecksumIndex];
}

int WindowOf(std::uint8_t stateBits) {
  if (stateBits & StateWindow1) return 1;
  if (stateBits & StateWindow2) return 2;
  if (stateBits & StateWindow3) return 3;
  return 0;
}

}  // namespace tq58
