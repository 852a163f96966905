#pragma once
// The memory editor dialog (Form2) and the main window's bInfo: single cells of the device's
// parameter memory, written without a read-back and read in ranges into the log, and the
// update counter in cell 255. DeviceImage is not touched: a written cell shows in the main
// window only after the next read-out. The work with the device is the library's
// (tq58/Cells.h); these functions fill the window from its results.

#include <cstdint>

#include "state/App.h"
#include "tq58/Outcome.h"
#include "tq58/Cells.h"

namespace tq58 {

// The highest address the dialog offers for a write; the cells above hold the device's own
// data (its ID, the update counter).
inline constexpr int MemoryEditorMaxWriteAddress = HighestWritableCell;
inline constexpr std::uint8_t UpdateCounterCell = cell::UpdateCounter;

// The write's question. Asked always, whatever WarningsEnabled says.
bool ConfirmCellWrite(App& app);
// Sends the cell-write frame; neither its echo nor the cell is checked afterwards. Refused
// when the user said No; `confirmed`: the caller has asked already. Failed (without a log
// line) when the adapter failed the frame, pulled out.
Outcome WriteCellUnverified(App& app, std::uint8_t address, std::uint8_t value,
                            bool confirmed = false);
// Clears the log and lists every cell from first to last that answers with two equal bytes;
// when first is greater than last, nothing is read. Failed (without a log line) when a cell
// gave no such answer: the window then simply shows no line for it.
Outcome ReadCellRange(App& app, std::uint8_t first, std::uint8_t last);
// Clears the log and shows the update counter; Failed (without a log line) when the device
// gives no valid answer, and the log stays empty.
Outcome ReadUpdateCounter(App& app);

void bWriteClick(App& app);
void bReadClick(App& app);
// An arrow of udAdrStart: the range shrinks to the one address.
void udAdrStartClick(App& app);
void bInfoClick(App& app);

}  // namespace tq58
