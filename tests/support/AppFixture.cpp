#include "support/AppFixture.h"

namespace tq58::test {

ReplyBuilder::ReplyBuilder() {
  const std::uint8_t setup[32] = {0x01, 10, 12, 10, 30, 40, 60, 70, 90, 8,  8,  8, 0xA1, 0xA2, 0xA3, 4,
                                  20,   5,  10, 0x01, 0x90, 2, 0xB1, 0xB2, 0x00, 0x40, 0x03, 0x80,
                                  0x00, 0x64, 0xC1, 0xC2};
  for (int i = 0; i < 32; ++i) b[static_cast<std::size_t>(i)] = setup[i];
  Word(32, 512).Word(34, 480).Word(36, 300);
  for (int i = 0; i < 6; ++i) Word(38 + 2 * i, static_cast<std::uint16_t>(i + 1));
  State(0x21).Cell(51, 13).Word(52, 4660).Cell(54, 13);
}

Bytes ReplyBuilder::Good() const {
  Bytes out(b.begin(), b.end());
  unsigned sum = 0;
  for (int i = 0; i < 55; ++i) sum += out[static_cast<std::size_t>(i)];
  out[55] = static_cast<std::uint8_t>(sum & 0xFF);
  return out;
}

Bytes ReplyBuilder::BadChecksum() const {
  Bytes out = Good();
  out[55] = static_cast<std::uint8_t>(out[55] + 1);
  return out;
}

Bytes FiveByteReply(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
  return {b0, b1, b2, b3, static_cast<std::uint8_t>((b0 + b1 + b2 + b3) & 0xFF)};
}

std::vector<std::string> AppFixture::LogFrom(std::size_t from) const {
  const auto& lines = app.form.Memo1.lines();
  if (from >= lines.size()) return {};
  return {lines.begin() + static_cast<long>(from), lines.end()};
}

}  // namespace tq58::test
