#include "firmware/Bootloader.h"

#include <algorithm>
#include <optional>

#include "locale/Format.h"

namespace tq58 {

namespace {

// The progress bar's colours: red while blocks go out, blue again afterwards.
constexpr Colour ProgressRunning = Colour::Red;
constexpr Colour ProgressIdle = Colour::Blue;

std::string BlockLabel(const App& app, int block, int count) {
  return Format(app._("Block %d von %d"),
                {static_cast<long long>(block), static_cast<long long>(count)});
}

// One run: the success flag, and the fault that ends the exchange, if one does.
class BlockProgrammer {
 public:
  BlockProgrammer(App& app, const MemoryRegion& region)
      : app_(app), form_(app.form), region_(region) {}

  Programming Run() {
    if (const auto fault = Exchange()) return Fault(*fault);
    form_.Memo1.Clear();
    Programming done;
    if (success_) {
      app_.Log(app_._("Programmierung erfolgreich!\nBitte neu verbinden!"));
      app_.host.MessageBeep(MB_ICONWARNING);
      form_.gbDongle.setColour(Colour::BtnFace);
    } else {
      done.outcome = Outcome::Failed(app_._("Programmierung fehlgeschlagen!"));
      app_.Log(done.outcome.reason());
      app_.host.MessageBeep(MB_ICONHAND);
    }
    form_.pbAktiv.setVisible(false);
    form_.pbAktiv.setBarColour(ProgressIdle);
    return done;
  }

 private:
  // The handshake, the blocks and the end frame; the fault's text when one ends it.
  std::optional<std::string> Exchange() {
    TracedSend(app_, app_._("Verbindungsaufbau"), &BootloaderHandshake, 1);
    if (ExpectTwoBytes(app_, app_._("Antwort"), BootloaderHandshake, BootloaderAck) != 0)
      return app_._("Ungültige oder keine Antwort beim Verbindungsaufbau");

    // Every block lies wholly inside the buffer of a region that starts at address 0.
    const int count = std::min(BlockCount(region_),
                               static_cast<int>(region_.buffer.size() / BootloaderBlockSize));
    form_.pbAktiv.setMax(count);
    form_.pbAktiv.setVisible(true);
    form_.pbAktiv.setBarColour(ProgressRunning);

    std::string label = BlockLabel(app_, 0, count);
    int repeats = 0;
    for (int block = 0; block < count;) {
      form_.pbAktiv.setPosition(block);
      app_.host.ProcessMessages();
      form_.lblUpdate.setColour(block % 2 == 1 ? Colour::Lime : Colour::Yellow);
      BlockFrame frame = MakeBlockFrame(region_, block);
      label = BlockLabel(app_, block, count);
      TracedSend(app_, label, frame.data(), BootloaderFrameSize);
      // The echo is not examined: a damaged frame shows in the answer.
      app_.link.ReadReply(frame.data(), BootloaderFrameSize);
      std::uint8_t answer = BlockWritten;
      const int got = ExpectByte(app_, app_._("Warte auf Blockprogrammierung:"), answer);
      if (got == 0) {
        app_.Log(app_._("Block ok"));
        ++block;
        repeats = 0;
        continue;
      }
      success_ = false;
      // The answer started as 0x00, so 0xFF here is a byte the device sent. Anything else,
      // silence included, is an answer the bootloader does not give (shown untranslated).
      if (answer != BlockFaulty) return std::string("Unbekannte Blockantwort");
      app_.Log(app_._("Block fehlerhaft!"));
      if (repeats == BlockRepeatLimit)
        return Format(app_._("Block %d auch nach %d Wiederholungen fehlerhaft"),
                      {static_cast<long long>(block), static_cast<long long>(BlockRepeatLimit)});
      ++repeats;
    }
    TracedSend(app_, label, BootloaderEndFrame.data(), 2);
    std::uint8_t echo[2];
    app_.link.ReadReply(echo, 2);
    return std::nullopt;
  }

  Programming Fault(const std::string& text) {
    Programming fault;
    fault.result = ProgrammingFault;
    fault.outcome = Outcome::Failed(Format(app_._("Fehler: %s"), {text}));
    app_.Log(fault.outcome.reason());
    return fault;
  }

  App& app_;
  MainForm& form_;
  const MemoryRegion& region_;
  bool success_ = true;
};

}  // namespace

BlockFrame MakeBlockFrame(const MemoryRegion& region, int block) {
  BlockFrame frame{};
  frame[0] = static_cast<std::uint8_t>(block & 0xFF);
  frame[1] = static_cast<std::uint8_t>((block >> 8) & 0xFF);
  const auto offset = static_cast<std::size_t>(block) * BootloaderBlockSize;
  for (std::size_t k = 0; k < BootloaderBlockSize; ++k) frame[2 + k] = region.buffer[offset + k];
  unsigned sum = 0;
  for (std::size_t k = 0; k + 1 < frame.size(); ++k) sum += frame[k];
  frame.back() = static_cast<std::uint8_t>(sum & 0xFF);
  return frame;
}

int BlockCount(const MemoryRegion& region) {
  if (region.lowest > region.highest) return 0;
  return static_cast<int>(region.highest / BootloaderBlockSize) + 1;
}

std::string HexByteText(const std::uint8_t* bytes, int count) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += ' ';
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 0x0F];
  }
  return text;
}

void TraceBytes(App& app, const std::string& label, const std::uint8_t* bytes, int count) {
  app.Log(label);
  if (app.link.TraceEnabled() && count > 0) app.Log(HexByteText(bytes, count));
}

int TracedSend(App& app, const std::string& label, const std::uint8_t* bytes, int count) {
  TraceBytes(app, label, bytes, count);
  return app.link.SendBytes(bytes, count);
}

int ExpectTwoBytes(App& app, const std::string& label, std::uint8_t first, std::uint8_t second) {
  std::uint8_t received[2] = {};
  const int a = app.link.ReadReply(&received[0], 1);
  const int b = app.link.ReadReply(&received[a > 0 ? 1 : 0], 1);
  const int total = a + b;
  TraceBytes(app, label, received, total < 0 ? 0 : total);
  return total == 2 && received[0] == first && received[1] == second ? 0 : -1;
}

int ExpectByte(App& app, const std::string& label, std::uint8_t& value) {
  std::uint8_t received = 0;
  const int count = app.link.ReadReply(&received, 1);
  TraceBytes(app, label, &received, count < 0 ? 0 : count);
  if (count != 1) return -1;
  const std::uint8_t expected = value;
  value = received;
  return received == expected ? 0 : -1;
}

Programming ProgramBlocks(App& app, const MemoryRegion& region) {
  return BlockProgrammer(app, region).Run();
}

}  // namespace tq58
