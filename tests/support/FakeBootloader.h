#pragma once
// A scripted device for the recording adapter double during a firmware update: it echoes
// every write, answers the update-mode command, the bootloader's handshake and each block
// frame as told, and notes what the window showed when each block frame went out.

#include <cstdint>
#include <deque>
#include <vector>

#include "model/MainForm.h"
#include "device/BootloaderProtocol.h"
#include "support/FakeAdapters.h"

namespace tq58::test {

inline constexpr int Silence = -1;

struct FakeBootloader {
  explicit FakeBootloader(FakeAdapters& ftd, const MainForm& form) : form_(form) {
    ftd.respond = [this](const std::vector<std::uint8_t>& w) { return Answer(w); };
  }

  // Everything the device sends after the handshake byte, its echo included.
  std::vector<std::uint8_t> handshakeAnswer{0xC9, 0x06};
  // The answer to the update-mode command after its echo; Silence for none.
  int updateModeAnswer = 0x58;
  // The answers to the block frames in order (Silence: none); 0x00 once they run out, or
  // `otherwise`.
  std::deque<int> blockAnswers;
  int otherwise = 0x00;

  struct Shown {
    int block;
    Colour label;
    Colour memo;
    int position;
    bool formEnabled, labelVisible, updateVisible;
  };
  std::vector<Shown> blocks;

 private:
  std::vector<std::uint8_t> Answer(const std::vector<std::uint8_t>& w) {
    std::vector<std::uint8_t> out = w;
    if (w == std::vector<std::uint8_t>{0x58, 0xFF, 0x57}) {
      if (updateModeAnswer != Silence) out.push_back(static_cast<std::uint8_t>(updateModeAnswer));
    } else if (w == std::vector<std::uint8_t>{BootloaderHandshake}) {
      out = handshakeAnswer;
    } else if (w.size() == static_cast<std::size_t>(BootloaderFrameSize)) {
      blocks.push_back({w[0] | w[1] << 8, form_.lblUpdate.colour(), form_.Memo1.colour(),
                        form_.pbAktiv.position(), form_.enabled(), form_.lblUpdate.visible(),
                        form_.bbUpdate.visible()});
      int answer = otherwise;
      if (!blockAnswers.empty()) {
        answer = blockAnswers.front();
        blockAnswers.pop_front();
      }
      if (answer != Silence) out.push_back(static_cast<std::uint8_t>(answer));
    }
    return out;
  }

  const MainForm& form_;
};

}  // namespace tq58::test
