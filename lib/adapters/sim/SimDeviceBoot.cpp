// The device while its bootloader runs.

#include "adapters/sim/SimDevice.h"

namespace tq58 {

// Reads the version from a four-byte record at SimVersionRecordAddress: 'T', 'Q', the version and
// its complement. Version 0x12 counts only with 0xED after it, as 0xFF - 0x12 = 0xED; an image too
// short for the record has no version.
std::optional<std::uint8_t> SimImageVersion(const std::vector<std::uint8_t>& image) {
  const std::size_t at = SimVersionRecordAddress;
  if (image.size() < at + 4) return std::nullopt;
  if (image[at] != 'T' || image[at + 1] != 'Q' || image[at + 3] != 0xFF - image[at + 2])
    return std::nullopt;
  return image[at + 2];
}

void SimDevice::HandleBootByte(std::uint8_t byte, LineTime at, Output& out) {
  const SimBootEvent event = bootloader_.Receive(byte, at);
  switch (event.kind) {
    case SimBootEvent::Kind::Handshake:
      out.push_back({at + SimReplyDelay, SimBootAck});
      break;
    case SimBootEvent::Kind::Block:
      AnswerBlock(event, at, out);
      break;
    case SimBootEvent::Kind::End:
      cells_.Set(simcell::UpdateCounter,
                 static_cast<std::uint8_t>(cells_.Get(simcell::UpdateCounter) + 1));
      // Without a valid record in image_ the device keeps the version it had.
      if (const std::optional<std::uint8_t> version = SimImageVersion(image_))
        firmwareVersion_ = *version;
      Restart(SimMode::Operating, at);
      break;
    case SimBootEvent::Kind::None:
      break;
  }
}

void SimDevice::AnswerBlock(const SimBootEvent& event, LineTime at, Output& out) {
  // Taken for faulty blocks too, so each one uses a turn of the script.
  const auto scripted = faults_.TakeBlockAnswer();
  const std::uint8_t answer =
      scripted ? *scripted : (event.good ? SimBlockWritten : SimBlockFaulty);
  // Decided by the answer sent, so a good block answered with a scripted error is not stored.
  if (answer == SimBlockWritten) bootloader_.StoreLastBlock();
  blocks_.Add({at, event.block, answer});
  out.push_back({at + SimBlockDelay, answer});
}

}  // namespace tq58
