#include "device/WriteBackup.h"

#include <algorithm>

#include "device/DeviceImage.h"
#include "device/Operations.h"
#include "device/SetupEditor.h"
#include "setup/SetupFields.h"
#include "locale/Format.h"

namespace tq58 {

static_assert(std::tuple_size_v<SetupCells> == SetupBlockSize &&
              std::tuple_size_v<decltype(ReadOutSetup::cells)> == SetupBlockSize);

namespace {

// The setup could not be kept: the write goes ahead only when the user or the caller says so.
Outcome NotBackedUp(App& app, const std::string& reason) {
  const bool write =
      app.WriteWithoutBackup == WithoutBackup::Write ||
      (app.WriteWithoutBackup == WithoutBackup::Ask &&
       app.host.Confirm(app._("ACHTUNG:\nDie Einstellungen des Geräts konnten nicht gesichert "
                              "werden.\nSoll trotzdem ohne Sicherung geschrieben werden ?\n"),
                        reason));
  if (write) {
    app.Log(Format(app._("KEINE Sicherung der Einstellungen (%s), es wird ohne Sicherung "
                         "geschrieben !"),
                   {reason}));
    return Outcome::Ok();
  }
  const Outcome failure = Outcome::Failed(Format(
      app._("KEINE Sicherung der Einstellungen (%s), es wird nichts geschrieben !!!"), {reason}));
  app.Log(failure.reason());
  app.host.MessageBeep(MB_ICONWARNING);
  return failure;
}

// The cells a field's value is made of.
bool FieldCovers(const SetupField& field, std::size_t n) {
  const auto first = static_cast<std::size_t>(field.cell);
  return n == first || (field.width == SetupField::Width::Word && n == first + 1);
}

}  // namespace

void RecordReadOut(App& app, const std::uint8_t* reply) {
  ReadOutSetup& r = app.LastReadOut;
  r.valid = true;
  r.portId = app.link.SelectedPortId();
  r.deviceId = BigEndian16(reply + readout::DeviceId);
  std::copy_n(reply, r.cells.size(), r.cells.begin());
  std::copy_n(reply, r.reply.size(), r.reply.begin());
}

bool ReadOutOfSelectedDevice(const App& app) {
  return app.LastReadOut.valid && app.LastReadOut.portId == app.link.SelectedPortId();
}

Outcome BackUpSetup(App& app) {
  if (!app.BackupSetup || app.SetupBackedUp) return Outcome::Ok();
  if (!ReadOutOfSelectedDevice(app) &&
      (!ReadOut(app, {.quiet = true, .verifyOnly = true}).ok() || !ReadOutOfSelectedDevice(app)))
    return NotBackedUp(app, app._("das Gerät wurde nicht ausgelesen"));
  const BackupResult result = app.BackupSetup(app.LastReadOut.deviceId, app.LastReadOut.cells);
  if (!result.saved) return NotBackedUp(app, result.text);
  app.Log(Format(app._("Einstellungen des Geräts gesichert: %s"), {result.text}));
  return Outcome::Ok();
}

SetupCells EditorSetup(App& app) {
  const auto image = app.DeviceImage;
  set_var(app);
  SetupCells planned{};
  std::copy_n(app.DeviceImage.begin(), planned.size(), planned.begin());
  app.DeviceImage = image;
  return planned;
}

std::vector<std::string> SetupDifference(const App& app, std::span<const std::uint8_t, 32> device,
                                         std::span<const std::uint8_t, 32> planned) {
  std::vector<std::string> lines;
  std::array<bool, 32> shown{};
  for (const SetupField& field : SetupFields()) {
    const int from = FieldValue(field, device), to = FieldValue(field, planned);
    if (from == to) continue;
    lines.push_back(std::string(field.name) + ": " + app._(field.text(from)) + " -> " +
                    app._(field.text(to)));
    for (std::size_t n = 0; n < shown.size(); ++n)
      if (FieldCovers(field, n)) shown[n] = true;
  }
  // The cells the editor does not show go out with the values the image holds for them.
  for (std::size_t n = 0; n < shown.size(); ++n)
    if (!shown[n] && device[n] != planned[n])
      lines.push_back(Format(app._("Zelle %d"), {static_cast<long long>(n)}) + ": " +
                      std::to_string(device[n]) + " -> " + std::to_string(planned[n]));
  return lines;
}

std::string TransferDifference(App& app) {
  if (!ReadOutOfSelectedDevice(app))
    return app._("Das Gerät wurde noch nicht ausgelesen: die Änderungen sind unbekannt.");
  const SetupCells planned = EditorSetup(app);
  const std::vector<std::string> lines = SetupDifference(app, app.LastReadOut.cells, planned);
  if (lines.empty()) return app._("keine Änderung");
  std::string detail;
  for (const std::string& line : lines) detail += (detail.empty() ? "" : "\n") + line;
  return detail;
}

}  // namespace tq58
