// cells, poke, counter: the memory editor's range read and cell write, and the update counter
// behind the main window's Info button, as clients of the device library.

#include <cjson/cJSON.h>

#include <memory>

#include "tq58/Cells.h"
#include "tq58/Connection.h"
#include "tq58/Format.h"
#include "tq58ctl/Commands.h"
#include "tq58ctl/CtlClient.h"

namespace tq58 {

namespace {

// The cells answer only in the configuration mode, into which the connect restarts the device;
// nothing is read out, the cells are the command's.
template <typename Run>
int Connected(CtlContext& c, Run run) {
  const Result<Connection> connected = Connect(c.device, {.readAll = false});
  return connected.ok() ? run() : ExitStatus(connected, c);
}

int Cells(CtlContext& c, std::uint8_t first, std::uint8_t last) {
  const CtlClient client(c.device, c.catalogue, c.console, c.log);
  return Connected(c, [&] {
    const Result<CellsRead> read = ReadCells(c.device, first, last);
    if (!read) return ExitStatus(read, c);
    cJSON* cells = cJSON_AddArrayToObject(c.json.root(), "cells");
    for (const CellValue& cell : read->cells) {
      cJSON* item = cJSON_CreateObject();
      cJSON_AddNumberToObject(item, "address", cell.address);
      cJSON_AddNumberToObject(item, "value", cell.value);
      cJSON_AddItemToArray(cells, item);
    }
    c.json.Numbers("silent", read->silent);
    if (read->silent.empty()) return ExitOk;
    // The log shows the silent cells; the reason says how many.
    return ExitStatus(
        Outcome::FailedQuietly(Format(c.catalogue.Lookup("%lld von %lld Zellen gaben keine "
                                                         "gültige Antwort"),
                                      {static_cast<long long>(read->silent.size()),
                                       static_cast<long long>(read->count())})),
        c);
  });
}

int Poke(CtlContext& c, std::uint8_t address, std::uint8_t value) {
  const CtlClient client(c.device, c.catalogue, c.console, c.log);
  // Asked before the connect, so that a refusal leaves the device as it was.
  if (!c.device.Ask(CellWriteQuestion())) return ExitStatus(Outcome::Refused(), c);
  return Connected(c, [&] {
    const Result<CellWritten> written =
        WriteCell(c.device, address, value, Verify::None, Confirmation::AskedAlready);
    if (written) {
      c.json.Number("address", written->address);
      c.json.Number("value", written->value);
    }
    return ExitStatus(written, c);
  });
}

int Counter(CtlContext& c) {
  const CtlClient client(c.device, c.catalogue, c.console, c.log);
  return Connected(c, [&] {
    const Result<UpdateCount> counter = ReadUpdateCounter(c.device);
    if (counter) c.json.Number("counter", counter->count);
    return ExitStatus(counter, c);
  });
}

}  // namespace

void AddMemoryCommands(const AddCommand& add, CtlOptions&) {
  auto first = std::make_shared<int>(0);
  auto last = std::make_shared<int>(0);
  CLI::App* cells =
      add("cells", "connect and list the cells FROM to TO as the memory editor reads them",
          [first, last](CtlContext& c) {
            return Cells(c, static_cast<std::uint8_t>(*first), static_cast<std::uint8_t>(*last));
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
            return Poke(c, static_cast<std::uint8_t>(*address), static_cast<std::uint8_t>(*value));
          });
  poke->add_option("ADDRESS", *address, "the cell, 0 to 248")
      ->required()
      ->check(CLI::Range(0, HighestWritableCell));
  poke->add_option("VALUE", *value, "the byte to write, 0 to 255")
      ->required()
      ->check(CLI::Range(0, 255));

  add("counter", "connect and read the update counter (cell 255)", Counter);
}

}  // namespace tq58
