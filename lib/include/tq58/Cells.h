#pragma once
// Single cells of the device's parameter memory, as the memory editor reads and writes them:
// a range read cell by cell, the update counter in cell 255, and one cell written (and, when
// asked for, read back). A cell read is answered with the cell's value twice; a cell that
// gives two unequal bytes, or fewer, has given no valid answer.
//
// Events: each operation is bracketed by Begin/End (CellRead, Counter, CellWrite), and its
// progress tells a window when the work with the device runs: a range read goes from 0 to the
// number of cells, the counter and a write from 0 to 1, each with a step before its first
// frame and one after its last.

#include <cstdint>
#include <vector>

#include "tq58/Device.h"
#include "tq58/Result.h"
#include "tq58/SetupBlock.h"

namespace tq58 {

// The cell that counts the device's firmware updates.
inline constexpr std::uint8_t UpdateCounterAddress = cell::UpdateCounter;
// The highest cell the memory editor offers for a write; the cells above hold the device's own
// data (its ID, the update counter).
inline constexpr int HighestWritableCell = 248;

struct CellValue {
  std::uint8_t address = 0;
  std::uint8_t value = 0;
  bool operator==(const CellValue&) const = default;
};

// What a range read found: the cells that answered, in address order, and those that gave no
// valid answer.
struct CellsRead {
  std::vector<CellValue> cells;
  std::vector<std::uint8_t> silent;
  int count() const { return static_cast<int>(cells.size() + silent.size()); }
};

struct UpdateCount {
  std::uint8_t count = 0;
};

struct CellWritten {
  std::uint8_t address = 0;
  std::uint8_t value = 0;
  bool verified = false;  // read back, and the device holds the value
};

// Whether a write is read back.
enum class Verify { None, ReadBack };
// Whether the client asked a write's question already (before it connected, say) or the
// operation asks its policy.
enum class Confirmation { Ask, AskedAlready };

// A write's question; asked whatever the warnings say.
Question CellWriteQuestion();

// Clears the log and logs "Adr:n -> 0xVV (v)" for every cell from first to last that gives a
// valid answer; a first above last reads nothing. Ok with the cells that stayed silent listed,
// however many they are (an adapter pulled out meanwhile leaves the rest silent); a failure
// only when no adapter could be opened (not logged).
Result<CellsRead> ReadCells(Device& device, std::uint8_t first, std::uint8_t last);

// Clears the log and logs "Anzahl Update: %d". A device without a valid answer leaves the
// log empty: the failure is not logged.
Result<UpdateCount> ReadUpdateCounter(Device& device);

// Asks (CellWriteQuestion, unless the client did), opens the adapter, keeps the setup
// (Device::BackUpSetup), then sends the cell-write frame. Without read-back nothing is checked
// but that the adapter took the frame; with it, the cell is read back after its store time.
// Nothing of it is logged but the backup's line (and the trace); failures: Refused,
// NoAdapter, NotBackedUp (logged), AdapterLost, and with read-back NoAnswer, BadChecksum or
// Mismatch.
Result<CellWritten> WriteCell(Device& device, std::uint8_t address, std::uint8_t value,
                              Verify verify, Confirmation confirmation = Confirmation::Ask);

// The write alone, for an operation that asked its own question and kept the setup itself:
// opens the adapter, sends the frame and, with read-back, reads the cell back after its store
// time; the trace shows the value sent and the value read. Logs nothing (but an adapter's
// hint); the same failures as WriteCell but Refused and NotBackedUp.
Result<CellWritten> StoreCell(Device& device, std::uint8_t address, std::uint8_t value,
                              Verify verify);

}  // namespace tq58
