// cells, poke, counter: the memory editor's range read and cell write, and the update counter
// behind the main window's Info button.

#include <memory>

#include "cli/Commands.h"
#include "device/Operations.h"
#include "ui/MemoryEditor.h"

namespace tq58 {

namespace {

// The cells answer only in the configuration mode, into which the connect restarts the device;
// nothing is read out, the cells are the command's.
template <typename Run>
int Connected(CtlContext& c, Run run) {
  const Outcome connected = ConnectDevice(c.app, {.readAll = false});
  return ExitStatus(connected.ok() ? run() : connected, c);
}

}  // namespace

void AddMemoryCommands(const AddCommand& add, CtlOptions&) {
  auto first = std::make_shared<int>(0);
  auto last = std::make_shared<int>(0);
  CLI::App* cells =
      add("cells", "connect and list the cells FROM to TO as the memory editor reads them",
          [first, last](CtlContext& c) {
            return Connected(c, [&] {
              return ReadCellRange(c.app, static_cast<std::uint8_t>(*first),
                                   static_cast<std::uint8_t>(*last));
            });
          });
  cells->add_option("FROM", *first, "the first address, 0 to 255")
      ->required()
      ->check(CLI::Range(0, 255));
  cells->add_option("TO", *last, "the last address, 0 to 255 (below FROM: nothing is read)")
      ->required()
      ->check(CLI::Range(0, 255));

  auto address = std::make_shared<int>(0);
  auto value = std::make_shared<int>(0);
  CLI::App* poke =
      add("poke", "connect and write VALUE into the cell ADDRESS, without reading it back",
          [address, value](CtlContext& c) {
            // Asked before the connect, so that a refusal leaves the device as it was.
            if (!ConfirmCellWrite(c.app)) return ExitStatus(Outcome::Refused(), c);
            return Connected(c, [&] {
              return WriteCellUnverified(c.app, static_cast<std::uint8_t>(*address),
                                         static_cast<std::uint8_t>(*value), true);
            });
          });
  poke->add_option("ADDRESS", *address, "the cell, 0 to 248")
      ->required()
      ->check(CLI::Range(0, MemoryEditorMaxWriteAddress));
  poke->add_option("VALUE", *value, "the byte to write, 0 to 255")
      ->required()
      ->check(CLI::Range(0, 255));

  add("counter", "connect and read the update counter (cell 255)",
      [](CtlContext& c) { return Connected(c, [&] { return ReadUpdateCounter(c.app); }); });
}

}  // namespace tq58
