// flash, hex-check.

#include <zlib.h>

#include <cstdio>
#include <iostream>
#include <memory>

#include "tq58/Connection.h"
#include "tq58/Firmware.h"
#include "tq58/Format.h"
#include "tq58ctl/Commands.h"
#include "tq58ctl/CtlClient.h"
#include "tq58ctl/FlashProgress.h"
#include "tq58ctl/Interrupt.h"
#include "tq58ctl/Terminal.h"

namespace tq58 {

namespace {

struct FlashArgs {
  std::string file;
  bool noConnect = false;
};

std::string Hex32(std::uint32_t value) {
  char text[11];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// The device's log through the progress, which draws the blocks as a bar on a terminal.
class ProgressListening {
 public:
  ProgressListening(Device& device, FlashProgress& progress) : device_(device), progress_(progress) {
    device_.Subscribe(progress_);
  }
  ~ProgressListening() { device_.Unsubscribe(progress_); }
  ProgressListening(const ProgressListening&) = delete;
  ProgressListening& operator=(const ProgressListening&) = delete;

 private:
  Device& device_;
  FlashProgress& progress_;
};

// A file that is no firmware the update takes: said with its name, the line the HEX reader
// stopped at and the reason, status 2.
int BadFirmwareFile(CtlContext& c, const std::string& file, const FirmwareFileFault& fault) {
  const std::string reason = file + (fault.line > 0 ? ":" + std::to_string(fault.line) : "") +
                             ": " + Render(FirmwareFileFaultReason(fault), c.catalogue);
  c.env.err << "tq58ctl: " << reason << "\n";
  c.json.Error(FailureKindName(Failure::Kind::BadFile), reason);
  if (fault.line > 0) c.json.Number("line", fault.line);
  return ExitUsage;
}

int Flash(CtlContext& c, const FlashArgs& args) {
  // The file first, before a question or a frame: a device restarted for a file that cannot
  // be programmed would be left waiting for nothing.
  MemoryRegion region;
  if (const std::optional<FirmwareFileFault> fault = ReadFirmwareFile(args.file, region))
    return BadFirmwareFile(c, args.file, *fault);
  const bool terminal = &c.log == &std::cout && OutputIsTerminal();
  const CtlClient client(c.device, c.catalogue, c.console, c.log, false);
  FlashProgress progress(c.catalogue, c.log, terminal);
  const ProgressListening listening(c.device, progress);
  if (!ConfirmFirmwareUpdate(c.device)) return ExitStatus(Outcome::Refused(), c);
  if (!args.noConnect) {
    // The update-mode command is one of the configuration mode's frames.
    const Result<Connection> connected = Connect(c.device, {.readAll = false});
    if (!connected.ok()) return ExitStatus(connected, c);
  }
  FirmwareUpdate update;
  {
    // From the update-mode command on, Ctrl-C would leave a device that no longer works.
    const InterruptScope interrupt;
    progress.AnswerInterrupts(true);
    update = UpdateFirmwareFromImage(c.device, args.file, region);
    progress.AnswerInterrupts(false);
  }
  const Outcome outcome = OutcomeOf(update.verdict, c.catalogue);
  if (update.programming) {
    const BootloaderRun& run = *update.programming;
    c.json.Text("end", ProgrammingEndName(run.end));
    c.json.Number("blocks", run.blocks);
    c.json.Number("written", run.written);
    c.json.Number("repeats", run.repeats);
    if (run.failedBlock >= 0) c.json.Number("failedBlock", run.failedBlock);
  }
  c.json.Flag("updated", outcome.ok());
  // The failure with its kind (an adapter pulled out is adapter-lost, not just failed).
  if (!update.verdict.ok()) return ExitStatus(update.verdict.failure(), c);
  return ExitStatus(outcome, c);
}

// The file read into the application area as the update reads it, and what the bootloader
// would be sent.
int HexCheck(CtlContext& c, const std::string& file) {
  MemoryRegion region;
  const std::optional<FirmwareFileFault> fault = ReadFirmwareFile(file, region);
  // A file the update would not even read (its name, or it cannot be opened) has nothing to
  // show; one the reader stopped in shows what it read up to the faulty line.
  if (fault && fault->kind != FirmwareFileFault::Kind::NotIntelHex) {
    if (fault->kind == FirmwareFileFault::Kind::CannotOpen) {
      const std::string reason = Format(c.catalogue.Lookup("%s: lässt sich nicht lesen"), {file});
      c.env.err << "tq58ctl: " << reason << "\n";
      c.json.Error("cannot-read", reason);
      return ExitUsage;
    }
    return BadFirmwareFile(c, file, *fault);
  }
  const uLong crc =
      crc32(crc32(0L, Z_NULL, 0), region.buffer.data(), static_cast<uInt>(region.buffer.size()));
  const bool ok = !fault;
  JsonOut& json = c.json;
  json.Number("result", ok ? 0 : -1);
  if (!ok) {
    json.Error("bad-file", fault->readerError);
    json.Number("line", fault->line);
  }
  json.Text("lowest", Hex32(region.lowest));
  json.Text("highest", Hex32(region.highest));
  json.Number("blocks", BlockCount(region));
  json.Text("crc32", Hex32(static_cast<std::uint32_t>(crc)));
  if (c.options.json) return ok ? ExitOk : ExitUsage;
  std::ostream& out = c.env.out;
  out << "result: " << (ok ? 0 : -1) << '\n';
  if (!ok) out << "error: " << fault->readerError << '\n' << "line: " << fault->line << '\n';
  out << "lowest: " << Hex32(region.lowest) << '\n';
  out << "highest: " << Hex32(region.highest) << '\n';
  out << "blocks: " << BlockCount(region) << '\n';
  out << "crc32: " << Hex32(static_cast<std::uint32_t>(crc)) << '\n';
  return ok ? ExitOk : ExitUsage;
}

}  // namespace

void AddFirmwareCommands(const AddCommand& add, CtlOptions&) {
  auto flash = std::make_shared<FlashArgs>();
  CLI::App* sub = add("flash",
                      "connect, switch the device into its update mode and program the firmware "
                      "file (exit 0 only when the programming succeeded)",
                      [flash](CtlContext& c) { return Flash(c, *flash); });
  sub->add_option("FILE", flash->file, "the firmware file, an Intel HEX file named *TQ58*.hex")
      ->required();
  sub->add_flag("--no-connect", flash->noConnect,
                "the device is in its configuration mode already: no restart and connect first");

  auto file = std::make_shared<std::string>();
  add("hex-check",
      "read an Intel HEX file into the application area as the update would, without a device: "
      "result, error and line, lowest, highest, blocks, crc32 (exit 0 for result 0, 2 otherwise; a "
      "name the update refuses is status 2 as well)",
      [file](CtlContext& c) { return HexCheck(c, *file); })
      ->add_option("FILE", *file, "the Intel HEX file, named *TQ58*.hex")
      ->required();
}

}  // namespace tq58
