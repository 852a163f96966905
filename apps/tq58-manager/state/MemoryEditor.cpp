#include "state/MemoryEditor.h"

#include <string>

#include "tq58/Cells.h"

namespace tq58 {

bool ConfirmCellWrite(App& app) {
  return app.device.Ask(CellWriteQuestion());
}

Outcome WriteCellUnverified(App& app, std::uint8_t address, std::uint8_t value, bool confirmed) {
  // bWrite is disabled while the frame goes out (WindowClient::OnProgress).
  return app.OutcomeOf(WriteCell(app.device, address, value, Verify::None,
                                 confirmed ? Confirmation::AskedAlready : Confirmation::Ask));
}

Outcome ReadCellRange(App& app, std::uint8_t first, std::uint8_t last) {
  // bRead is disabled while the cells are read (WindowClient::OnProgress).
  const Result<CellsRead> read = ReadCells(app.device, first, last);
  if (!read || read->silent.empty()) return app.OutcomeOf(read);
  return Outcome::FailedQuietly(std::to_string(read->silent.size()) + " of " +
                                std::to_string(read->count()) + " cells gave no valid answer");
}

Outcome ReadUpdateCounter(App& app) {
  // The memo takes the window colour as the counter is read (WindowClient::OnProgress).
  return app.OutcomeOf(tq58::ReadUpdateCounter(app.device));
}

void bWriteClick(App& app) {
  const MemoryForm& f = app.form2;
  WriteCellUnverified(app, static_cast<std::uint8_t>(f.udAdress.position()),
                      static_cast<std::uint8_t>(f.udData.position()));
}

void bReadClick(App& app) {
  const MemoryForm& f = app.form2;
  ReadCellRange(app, static_cast<std::uint8_t>(f.udAdrStart.position()),
                static_cast<std::uint8_t>(f.udAdrEnd.position()));
}

void udAdrStartClick(App& app) {
  app.form2.udAdrEnd.setPosition(app.form2.udAdrStart.position());
}

void bInfoClick(App& app) {
  ReadUpdateCounter(app);
}

}  // namespace tq58
