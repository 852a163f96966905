#include "firmware/Update.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>

#include "locale/Format.h"

namespace tq58 {

namespace {

// Whatever way the update ends, the window comes back as it was before: Update shown, the
// label hidden, the log in its window colour, the window enabled. A bootloader fault leaves
// the progress bar standing red at the block where it stopped, next to the fault's line.
class WindowRestore {
 public:
  explicit WindowRestore(MainForm& form) : form_(form) {}
  ~WindowRestore() {
    form_.lblUpdate.setVisible(false);
    form_.bbUpdate.setVisible(true);
    form_.Memo1.setColour(Colour::Window);
    form_.setEnabled(true);
  }
  WindowRestore(const WindowRestore&) = delete;
  WindowRestore& operator=(const WindowRestore&) = delete;

 private:
  MainForm& form_;
};

Outcome Fail(App& app, const std::string& line) {
  app.Log(line);
  return Outcome::Failed(line);
}

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

}  // namespace

bool IsFirmwareFileName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
  return Upper(name).find(FirmwareModelWord) != std::string::npos && Upper(extension) == ".HEX";
}

ImageRead ReadApplicationImage(const std::string& fileName, MemoryRegion& region,
                               std::vector<std::string>* errors) {
  std::error_code ec;
  if (std::filesystem::is_directory(fileName, ec)) return ImageRead::CannotOpen;
  std::ifstream file(fileName, std::ios::in | std::ios::binary);
  if (!file.is_open()) return ImageRead::CannotOpen;
  if (CreateRegion(0, ApplicationAreaSize - 1, 0xFFFFFFFF, ApplicationAreaFill, region) != 0)
    return ImageRead::NoMemory;
  const int result = hex2bin(file, 1, &region, errors);
  file.close();
  return result == 0 ? ImageRead::Ok : ImageRead::NotIntelHex;
}

bool ConfirmUpdate(App& app) {
  app.form.Memo1.setColour(Colour::Window);
  return ConfirmFirmwareUpdate(app.device);
}

Programming RunUpdate(App& app, const MemoryRegion& region) {
  return ProgrammingOf(app, RunBootloader(app.device, region));
}

Outcome UpdateFirmware(App& app, const std::string& fileName,
                       std::optional<FirmwareUpdate>* result) {
  const WindowRestore restore(app.form);
  app.Log(fileName);
  if (!IsFirmwareFileName(fileName)) return Fail(app, app._("Fehler: Falsche Datei!!!"));

  // The file is read before the device is switched: once in its update mode the device waits
  // for the bootloader's handshake and does not come back by itself, so a file that cannot be
  // programmed must be found out while the device can still be left as it is.
  MemoryRegion region;
  switch (ReadApplicationImage(fileName, region)) {
    case ImageRead::Ok:
      break;
    case ImageRead::CannotOpen:
      return Fail(app, app._("Fehler: kann Datei nicht öffnen"));
    case ImageRead::NotIntelHex:
      return Fail(app, Format(app._("Fehler: Datei %s ist kein gueltges Hex-File\n"), {fileName}));
    case ImageRead::NoMemory:
      return Fail(app, app._("Fehler: kein Speicher für die Datei"));
  }

  // The window follows the update through its WindowClient: locked from its start, the
  // configuration mode's controls taken away once the device has switched, the progress bar
  // over the blocks.
  const FirmwareUpdate update = UpdateFirmware(app.device, region);
  DestroyRegion(region);
  if (result) *result = update;
  return app.OutcomeOf(update.verdict);
}

void bbUpdateClick(App& app) {
  if (!ConfirmUpdate(app)) return;
  const std::optional<std::string> file = app.host.OpenFileDialog(app.form.dlgOpenHex);
  if (!file) {
    const WindowRestore restore(app.form);
    return;
  }
  UpdateFirmware(app, *file);
}

}  // namespace tq58
