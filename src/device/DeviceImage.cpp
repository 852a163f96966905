#include "device/DeviceImage.h"

namespace tq58 {

std::uint8_t ByteSum(const std::uint8_t* bytes, int n) {
  unsigned sum = 0;
  for (int i = 0; i < n; ++i) sum += bytes[i];
  return static_cast<std::uint8_t>(sum & 0xFF);
}

ReadOutReply DecodeReadOutReply(const std::uint8_t* b) {
  ReadOutReply r;
  r.ADC = BigEndian16(b + 32);
  r.ADC_RefStart = BigEndian16(b + 34);
  r.DAC = BigEndian16(b + 36);
  for (int i = 0; i < 6; ++i) r.Gaps[i] = BigEndian16(b + 38 + 2 * i);
  r.StateBits = b[50];
  r.FwVersion = b[51];
  r.DeviceId = BigEndian16(b + 52);
  r.MgrVersion = b[54];
  r.Checksum = b[55];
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
