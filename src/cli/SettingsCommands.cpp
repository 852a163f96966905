// send, save: settings files; id: the ID catalogue and the ID transfer.

#include <memory>
#include <optional>
#include <ostream>

#include "cli/Commands.h"
#include "device/Operations.h"
#include "device/SetupEditor.h"
#include "identity/IdTransfer.h"
#include "locale/StrToInt.h"
#include "storage/SettingsFile.h"

namespace tq58 {

namespace {

// 65535, the largest ID that two one-byte cells can hold.
constexpr std::int32_t HighestId = 0xFFFF;

// For arguments and files that cannot be used. Send and Id call it only before they connect, so
// ExitUsage means the device was not touched.
int Unusable(CtlContext& c, const std::string& what) {
  c.env.err << "tq58ctl: " << what << "\n";
  return ExitUsage;
}

// The file is read before the device is touched: one that cannot be used changes nothing.
int Send(CtlContext& c, const std::string& path) {
  const std::optional<SettingsFile> file = ReadSettingsFile(path);
  if (!file) return Unusable(c, "cannot read " + path);
  const Outcome connected = ConnectDevice(c.app);
  if (!connected.ok()) return ExitStatus(connected, c.env);
  // As Laden: the file into the image and the editor, which the transfer then sends.
  c.app.form.Memo1.setColour(Colour::Window);
  // Has to come after the connect, whose read-out fills the same editor and would replace the
  // file's values, and before the transfer, which gets no file and takes its data from the app.
  ApplySettingsFile(c.app, *file);
  return ExitStatus(TransferSettings(c.app), c.env);
}

int Save(CtlContext& c, const std::string& path) {
  const Outcome connected = ConnectDevice(c.app);
  // Returning here leaves an existing file at `path` as it was.
  if (!connected.ok()) return ExitStatus(connected, c.env);
  // As Speichern: the editor, which the read-out filled, into the image, then the file.
  set_var(c.app);
  c.app.form.Memo1.setColour(Colour::Window);
  return ExitStatus(SaveSettingsFile(c.app, path), c.env);
}

// The ID stays text because Id needs it twice: parsed for the checks and the lookup, and unchanged
// for the form's edit field.
struct IdArguments {
  std::string catalogue;
  std::string id;
  bool write = false;
};

// Works from the harmless to the lasting: check the arguments, look the ID up and print the entry,
// and only with --write connect and transfer.
int Id(CtlContext& c, const IdArguments& a) {
  const std::optional<std::int32_t> id = StrToInt(a.id);
  if (!id) return Unusable(c, "the ID '" + a.id + "' is not an integer");
  // The range counts only for writing: 70000 can be looked up, but with --write it is refused, as
  // is 65536, while 65535 passes.
  if (a.write && (*id < 0 || *id > HighestId))
    return Unusable(c, "the ID " + a.id + " lies outside 0 to 65535");
  const std::optional<std::string> json = ReadCatalogueFile(a.catalogue);
  if (!json) return Unusable(c, "cannot read " + a.catalogue);

  CatalogueEntry entry;
  const int result = LookupCatalogueText(*json, *id, entry);
  c.env.out << "result: " << result << "\ntype: " << entry.type << "\ntk: " << entry.tk
            << "\nlegend: " << entry.legend << "\ndate: " << entry.date << "\n";
  // The result has been printed by now, whatever it was. Any value but 0 ends the command before
  // the connect, so an ID the lookup did not find is never written.
  if (result != 0) return ExitFailed;
  if (!a.write) return ExitOk;

  const Outcome connected = ConnectDevice(c.app);
  if (!connected.ok()) return ExitStatus(connected, c.env);
  // TransferDeviceId takes only the app, so the ID and the catalogue path reach it through the
  // form's fields, which must be set first.
  c.app.form.edID.setText(a.id);
  c.app.form.edPfadID.setText(a.catalogue);
  return ExitStatus(TransferDeviceId(c.app), c.env);
}

}  // namespace

void AddSettingsCommands(const AddCommand& add, CtlOptions&) {
  // The parser fills the string through a reference after this function has returned; the shared
  // pointer captured by the handler keeps it alive until then. The other commands below do the
  // same.
  auto sendFile = std::make_shared<std::string>();
  add("send", "connect, load a settings file as Laden does, transfer it verified",
      [sendFile](CtlContext& c) { return Send(c, *sendFile); })
      ->add_option("FILE", *sendFile, "the settings file (.ini)")
      ->required();

  auto saveFile = std::make_shared<std::string>();
  add("save", "connect, read out, save the setup into a file as Speichern does",
      [saveFile](CtlContext& c) { return Save(c, *saveFile); })
      ->add_option("FILE", *saveFile,
                   "the settings file (.ini); an existing one keeps its other lines")
      ->required();

  auto id = std::make_shared<IdArguments>();
  CLI::App* idCommand =
      add("id", "look an ID up in the catalogue (status 1: not found); --write writes it",
          [id](CtlContext& c) { return Id(c, *id); });
  idCommand->add_option("CATALOGUE", id->catalogue, "the ID catalogue (.json)")->required();
  idCommand->add_option("ID", id->id, "the device ID, 0 to 65535")->required();
  idCommand->add_flag("--write", id->write,
                      "write the ID into cells 200 and 201 with read-back (asks first)");
}

}  // namespace tq58
