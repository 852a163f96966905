// The device while its bootloader runs.

#include "sim/SimDevice.h"

namespace tq58 {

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
      Restart(SimMode::Operating, at);
      break;
    case SimBootEvent::Kind::None:
      break;
  }
}

void SimDevice::AnswerBlock(const SimBootEvent& event, LineTime at, Output& out) {
  const auto scripted = faults_.TakeBlockAnswer();
  const std::uint8_t answer =
      scripted ? *scripted : (event.good ? SimBlockWritten : SimBlockFaulty);
  if (answer == SimBlockWritten) bootloader_.StoreLastBlock();
  blocks_.Add({at, event.block, answer});
  out.push_back({at + SimBlockDelay, answer});
}

}  // namespace tq58
