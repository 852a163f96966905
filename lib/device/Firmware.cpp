#include "tq58/Firmware.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>

#include "device/DeviceInternals.h"
#include "link/Frames.h"
#include "tq58/Format.h"
#include "tq58/Utf8Path.h"

namespace tq58 {

namespace {

LogLine BlockLabel(int block, int count) {
  return LogLine::Msg("Block %d von %d",
                      {static_cast<long long>(block), static_cast<long long>(count)});
}

// The bootloader's own trace, written whether or not the frame trace is on: the label as a
// line of the log, and while the trace is on the bytes after it as a trace line.
void TraceBytes(Device& device, const LogLine& label, const std::uint8_t* bytes, int count) {
  Internal(device).Log(label);
  if (device.TraceEnabled() && count > 0) Internal(device).Trace(HexByteText(bytes, count));
}

// TraceBytes, then the bytes through the link.
void TracedSend(Device& device, const LogLine& label, const std::uint8_t* bytes, int count) {
  TraceBytes(device, label, bytes, count);
  Internal(device).link().SendBytes(bytes, count);
}

// One run: the handshake, the blocks with their repeats and the end frame.
class BlockProgrammer {
 public:
  BlockProgrammer(Device& device, const MemoryRegion& region)
      : device_(device), link_(Internal(device).link()), region_(region) {}

  BootloaderRun Run() {
    if (Exchange()) Verdict();
    Internal(device_).NotifyObservers([&](DeviceObserver& o) { o.OnProgrammed(run_); });
    return run_;
  }

 private:
  // False when a fault ended the exchange.
  bool Exchange() {
    if (!Handshake()) return false;

    // Every block lies wholly inside the buffer of a region that starts at address 0.
    const int count = std::min(BlockCount(region_),
                               static_cast<int>(region_.buffer.size() / BootloaderBlockSize));
    run_.blocks = count;
    LogLine label = BlockLabel(0, count);
    int repeats = 0;
    for (int block = 0; block < count;) {
      Internal(device_).Progress(Operation::Update, block, count);
      BlockFrame frame = MakeBlockFrame(region_, block);
      label = BlockLabel(block, count);
      TracedSend(device_, label, frame.data(), BootloaderFrameSize);
      // The echo is not examined: a damaged frame shows in the answer.
      link_.ReadReply(frame.data(), BootloaderFrameSize);
      std::uint8_t answer = 0;
      const int got = link_.ReadReply(&answer, 1);
      TraceBytes(device_, LogLine::Msg("Warte auf Blockprogrammierung:"), &answer,
                 got < 0 ? 0 : got);
      if (got == 1 && answer == BlockWritten) {
        Internal(device_).Log("Block ok");
        ++block;
        ++run_.written;
        repeats = 0;
        continue;
      }
      success_ = false;
      run_.failedBlock = block;
      if (got == 1) run_.answer = answer;
      // Anything but 0xFF, silence included, is an answer the bootloader does not give (shown
      // untranslated).
      if (got != 1 || answer != BlockFaulty) {
        // No answer because the adapter went away is said as such, not as the bootloader's.
        if (got != 1 && !link_.IsOpen()) return Lost(ProgrammingEnd::BlockSilent);
        return Fault(got == 1 ? ProgrammingEnd::BlockWrongAnswer : ProgrammingEnd::BlockSilent,
                     got == 1 ? Failure::Kind::WrongAnswer : Failure::Kind::NoAnswer,
                     LogLine::Msg("Fehler: %s", {std::string("Unbekannte Blockantwort")}));
      }
      Internal(device_).Log("Block fehlerhaft!");
      if (repeats == BlockRepeatLimit)
        return Fault(ProgrammingEnd::BlockRefused, Failure::Kind::BadChecksum,
                     LogLine::Msg("Fehler: Block %d auch nach %d Wiederholungen fehlerhaft",
                                  {static_cast<long long>(block),
                                   static_cast<long long>(BlockRepeatLimit)}));
      ++repeats;
      ++run_.repeats;
    }
    run_.failedBlock = -1;
    run_.answer.reset();
    Internal(device_).Progress(Operation::Update, count, count);
    TracedSend(device_, label, BootloaderEndFrame.data(), 2);
    std::uint8_t echo[2];
    link_.ReadReply(echo, 2);
    return true;
  }

  // The handshake byte out, its echo and the acknowledgement back.
  bool Handshake() {
    TracedSend(device_, LogLine::Msg("Verbindungsaufbau"), &BootloaderHandshake, 1);
    std::uint8_t received[2] = {};
    const int a = link_.ReadReply(&received[0], 1);
    const int b = link_.ReadReply(&received[a > 0 ? 1 : 0], 1);
    const int total = a + b;
    TraceBytes(device_, LogLine::Msg("Antwort"), received, total < 0 ? 0 : total);
    if (total == 2 && received[0] == BootloaderHandshake && received[1] == BootloaderAck)
      return true;
    const bool silent = a <= 0 && b <= 0;
    // The adapter gone (it failed a call, or could not be opened again after the switch): said
    // as such.
    if (silent && !link_.IsOpen()) return Lost(ProgrammingEnd::HandshakeSilent);
    return Fault(
        silent ? ProgrammingEnd::HandshakeSilent : ProgrammingEnd::HandshakeWrong,
        silent ? Failure::Kind::NoAnswer : Failure::Kind::WrongAnswer,
        LogLine::Msg("Fehler: %s", {Msgid{"Ungültige oder keine Antwort beim Verbindungsaufbau"}}));
  }

  bool Fault(ProgrammingEnd end, Failure::Kind kind, LogLine line) {
    run_.end = end;
    run_.verdict = Internal(device_).Fail(kind, std::move(line));
    return false;
  }

  bool Lost(ProgrammingEnd end) {
    run_.end = end;
    run_.verdict =
        Internal(device_).Fail(Failure::Kind::AdapterLost, Internal(device_).AdapterLostLine());
    return false;
  }

  // The run went to its end: the log cleared for its verdict. A block answered as faulty even
  // once fails the run, though every block was taken in the end.
  void Verdict() {
    Internal(device_).ClearLog();
    if (success_) {
      run_.end = ProgrammingEnd::Done;
      Internal(device_).Log("Programmierung erfolgreich!\nBitte neu verbinden!");
      return;
    }
    run_.end = ProgrammingEnd::Repeated;
    run_.verdict = Internal(device_).Fail(Failure::Kind::BadChecksum,
                                          LogLine::Msg("Programmierung fehlgeschlagen!"));
  }

  Device& device_;
  Link& link_;
  const MemoryRegion& region_;
  BootloaderRun run_;
  bool success_ = true;
};

}  // namespace

const char* ProgrammingEndName(ProgrammingEnd end) {
  switch (end) {
    case ProgrammingEnd::Done:
      return "done";
    case ProgrammingEnd::Repeated:
      return "repeated";
    case ProgrammingEnd::HandshakeSilent:
      return "handshake-silent";
    case ProgrammingEnd::HandshakeWrong:
      return "handshake-wrong";
    case ProgrammingEnd::BlockSilent:
      return "block-silent";
    case ProgrammingEnd::BlockWrongAnswer:
      return "block-wrong-answer";
    case ProgrammingEnd::BlockRefused:
      return "block-refused";
  }
  return "?";
}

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

Question FirmwareUpdateQuestion() {
  return Question{Question::Kind::Update,
                  LogLine::Msg("ACHTUNG:\nDas Update wird auf eigene Gefahr durchgeführt.\n\nWird ein "
                               "laufendes Update unterbrochen,\nso ist das Gerät nicht mehr "
                               "funktionsfähig!\n\nIch erkläre mich damit einverstanden.\n"),
                  std::nullopt, std::nullopt};
}

bool ConfirmFirmwareUpdate(Device& device) { return device.Ask(FirmwareUpdateQuestion()); }

BootloaderRun ProgramBlocks(Device& device, const MemoryRegion& region) {
  return BlockProgrammer(device, region).Run();
}

BootloaderRun RunBootloader(Device& device, const MemoryRegion& region) {
  Link& link = Internal(device).link();
  link.EnsureOpen();
  BootloaderRun run = ProgramBlocks(device, region);
  link.Close();
  return run;
}

FirmwareUpdate UpdateFirmware(Device& device, const MemoryRegion& region) {
  Link& link = Internal(device).link();
  FirmwareUpdate update;
  Internal(device).Begin(Operation::Update);
  const auto done = [&] {
    Internal(device).End(Operation::Update);
    return update;
  };
  const auto switchFailed = [&](Failure::Kind kind) {
    update.verdict =
        Internal(device).Fail(kind, LogLine::Msg("-> AUFRUF Updatemodus FEHLGESCHLAGEN!"));
    Internal(device).Warn();
    return done();
  };
  Internal(device).Log("-> schalte Gerät in den Updatemodus !");
  if (!Internal(device).EnsureAdapterOpen()) return switchFailed(Failure::Kind::NoAdapter);
  if (const Result<Done> kept = Internal(device).BackUpSetup(); !kept) {
    update.verdict = kept.failure();
    return done();
  }

  // Any answer, and none at all within the time-out, counts as the device having switched;
  // only a failed read stops here: the adapter is gone, and with it the command.
  const Reply switched = link.Exchange(protocol::UpdateMode);
  if (switched.status == Reply::Status::Lost || switched.status == Reply::Status::NoAdapter)
    return switchFailed(Failure::Kind::AdapterLost);
  if (link.TraceEnabled()) {
    Internal(device).ClearLog();
    // The second number: how many answer bytes came (0 or 1).
    Internal(device).Trace(Format("Read: %d, %d", {static_cast<long long>(switched.bytes[0]),
                                                   static_cast<long long>(switched.received)}));
  }
  link.Close();
  Internal(device).Log("Updatemodus eingeschaltet!");
  Internal(device).NotifyObservers([](DeviceObserver& o) { o.OnUpdateMode(); });

  BootloaderRun run = RunBootloader(device, region);
  update.verdict = run.verdict;
  update.programming = std::move(run);
  // Open again for normal work.
  link.EnsureOpen();
  return done();
}

namespace {

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

}  // namespace

bool IsFirmwareFileName(const std::string& path) {
  // The last part of the path, as the platform separates them ('/', and '\\' on Windows).
  const std::string name = Utf8FromPath(PathFromUtf8(path).filename());
  const std::size_t dot = name.find_last_of('.');
  const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
  return Upper(name).find(FirmwareModelWord) != std::string::npos && Upper(extension) == ".HEX";
}

namespace {

// The line holding the character before `offset`, the last the reader took (the faulty line's
// own, its line feed included): counted by line feeds, as an editor shows them, though the
// reader cuts a line longer than its buffer.
int LineBefore(std::istream& file, std::streamoff offset) {
  file.clear();
  file.seekg(0);
  int line = 1;
  char c = 0;
  for (std::streamoff at = 0; at + 1 < offset && file.get(c); ++at)
    if (c == '\n') ++line;
  return line;
}

}  // namespace

ImageRead ReadApplicationImage(const std::string& fileName, MemoryRegion& region,
                               std::vector<std::string>* errors, int* faultLine) {
  const std::filesystem::path path = PathFromUtf8(fileName);
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return ImageRead::CannotOpen;
  std::ifstream file(path, std::ios::in | std::ios::binary);
  if (!file.is_open()) return ImageRead::CannotOpen;
  if (CreateRegion(0, ApplicationAreaSize - 1, 0xFFFFFFFF, ApplicationAreaFill, region) != 0)
    return ImageRead::NoMemory;
  const int result = hex2bin(file, 1, &region, errors);
  if (result != 0 && faultLine != nullptr) {
    file.clear();
    const std::streamoff taken = file.tellg();
    *faultLine = LineBefore(file, taken > 0 ? taken : 0);
  }
  file.close();
  return result == 0 ? ImageRead::Ok : ImageRead::NotIntelHex;
}

std::optional<FirmwareFileFault> ReadFirmwareFile(const std::string& fileName,
                                                  MemoryRegion& region) {
  using Kind = FirmwareFileFault::Kind;
  if (!IsFirmwareFileName(fileName)) return FirmwareFileFault{Kind::WrongName, {}, 0};
  std::vector<std::string> errors;
  int line = 0;
  switch (ReadApplicationImage(fileName, region, &errors, &line)) {
    case ImageRead::Ok: return std::nullopt;
    case ImageRead::CannotOpen: return FirmwareFileFault{Kind::CannotOpen, {}, 0};
    case ImageRead::NoMemory: return FirmwareFileFault{Kind::NoMemory, {}, 0};
    case ImageRead::NotIntelHex:
      return FirmwareFileFault{Kind::NotIntelHex, errors.empty() ? std::string() : errors.front(),
                               line};
  }
  return FirmwareFileFault{Kind::CannotOpen, {}, 0};
}

LogLine FirmwareFileFaultReason(const FirmwareFileFault& fault) {
  switch (fault.kind) {
    case FirmwareFileFault::Kind::WrongName:
      return LogLine::Msg("keine Firmware-Datei: ihr Name muss TQ58 enthalten und auf .hex enden");
    case FirmwareFileFault::Kind::CannotOpen:
      return LogLine::Msg("die Firmware-Datei kann nicht geöffnet werden");
    case FirmwareFileFault::Kind::NoMemory:
      return LogLine::Msg("kein Speicher für das Firmware-Abbild");
    case FirmwareFileFault::Kind::NotIntelHex:
      return LogLine::Msg("keine Intel-HEX-Datei: %s", {fault.readerError});
  }
  return LogLine::Plain("?");
}

FirmwareUpdate UpdateFirmwareFromFile(Device& device, const std::string& fileName) {
  Internal(device).Log(LogLine::Plain(fileName));
  FirmwareUpdate update;
  MemoryRegion region;
  if (const std::optional<FirmwareFileFault> fault = ReadFirmwareFile(fileName, region)) {
    // The update's own lines, as the window has always shown them.
    switch (fault->kind) {
      case FirmwareFileFault::Kind::WrongName:
        update.verdict =
            Internal(device).Fail(Failure::Kind::BadFile, LogLine::Msg("Fehler: Falsche Datei!!!"));
        break;
      case FirmwareFileFault::Kind::CannotOpen:
        update.verdict = Internal(device).Fail(Failure::Kind::BadFile,
                                               LogLine::Msg("Fehler: kann Datei nicht öffnen"));
        break;
      case FirmwareFileFault::Kind::NotIntelHex:
        update.verdict = Internal(device).Fail(
            Failure::Kind::BadFile,
            LogLine::Msg("Fehler: Datei %s ist kein gueltges Hex-File\n", {fileName}));
        break;
      case FirmwareFileFault::Kind::NoMemory:
        update.verdict = Internal(device).Fail(Failure::Kind::BadFile,
                                               LogLine::Msg("Fehler: kein Speicher für die Datei"));
        break;
    }
    return update;
  }
  update = UpdateFirmware(device, region);
  DestroyRegion(region);
  return update;
}

FirmwareUpdate UpdateFirmwareFromImage(Device& device, const std::string& fileName,
                                       const MemoryRegion& region) {
  Internal(device).Log(LogLine::Plain(fileName));
  return UpdateFirmware(device, region);
}

}  // namespace tq58
