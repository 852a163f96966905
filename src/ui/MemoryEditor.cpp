#include "ui/MemoryEditor.h"

#include <optional>
#include <string>

#include "device/Exchange.h"
#include "device/WriteBackup.h"
#include "locale/Format.h"

namespace tq58 {

namespace {

// The cell's value when the device's two bytes agree.
std::optional<std::uint8_t> ReadCell(App& app, std::uint8_t address) {
  const Reply reply = app.link.Exchange(protocol::CellRead, address);
  if (!reply.ok()) return std::nullopt;
  return reply.bytes[0];
}

Outcome NoAdapter(const App& app) {
  return Outcome::FailedQuietly(NoAdapterReason(app.link.SelectedPortId()));
}

}  // namespace

bool ConfirmCellWrite(App& app) {
  return app.host.Confirm(
      app._("ACHTUNG:\nSoll das EEprom an der angegebenen Adresse überschrieben werden?\n"));
}

Outcome WriteCellUnverified(App& app, std::uint8_t address, std::uint8_t value, bool confirmed) {
  if (!confirmed && !ConfirmCellWrite(app)) return Outcome::Refused();
  if (!EnsureAdapterOpen(app)) return NoAdapter(app);
  if (const Outcome backup = BackUpSetup(app); !backup.ok()) return backup;
  Button& bWrite = app.form2.bWrite;
  bWrite.setEnabled(false);
  app.link.WriteCell(address, value);
  bWrite.setEnabled(true);
  // The cell is not read back, but an adapter that failed the frame has not sent it.
  if (!app.link.IsOpen())
    return Outcome::FailedQuietly("the adapter with port ID " +
                                  std::to_string(app.link.SelectedPortId()) +
                                  " was lost during the write");
  return Outcome::Ok();
}

Outcome ReadCellRange(App& app, std::uint8_t first, std::uint8_t last) {
  if (!EnsureAdapterOpen(app)) return NoAdapter(app);
  Button& bRead = app.form2.bRead;
  bRead.setEnabled(false);
  app.form.Memo1.Clear();
  int silent = 0;
  for (int a = first; a <= last; ++a) {
    const auto address = static_cast<std::uint8_t>(a);
    if (const std::optional<std::uint8_t> value = ReadCell(app, address))
      app.Log(CellTraceLine(address, *value));
    else
      ++silent;
  }
  bRead.setEnabled(true);
  if (silent == 0) return Outcome::Ok();
  return Outcome::FailedQuietly(std::to_string(silent) + " of " + std::to_string(last - first + 1) +
                                " cells gave no valid answer");
}

Outcome ReadUpdateCounter(App& app) {
  if (!EnsureAdapterOpen(app)) return NoAdapter(app);
  app.form.Memo1.setColour(Colour::Window);
  app.form.Memo1.Clear();
  const std::optional<std::uint8_t> counter = ReadCell(app, UpdateCounterCell);
  if (!counter)
    return Outcome::FailedQuietly("the device gave no valid answer for its update counter");
  app.Log(Format(app._("Anzahl Update: %d"), {static_cast<long long>(*counter)}));
  return Outcome::Ok();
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
