// send, save, diff: settings files; backups: those kept before a write; id: the ID catalogue
// and the ID transfer.

#include <cjson/cJSON.h>

#include <memory>
#include <span>
#include <optional>
#include <ostream>

#include "tq58/Connection.h"
#include "tq58/Transfer.h"
#include "storage/Files.h"
#include "tq58ctl/Commands.h"
#include "tq58ctl/CtlClient.h"
#include "idcatalogue/Catalogue.h"
#include "tq58/Calendar.h"
#include "tq58/Identity.h"
#include "tq58/Format.h"
#include "tq58/StrToInt.h"
#include "tq58/Utf8Path.h"
#include "tq58/SetupFields.h"
#include "storage/Backups.h"
#include "storage/SettingsFile.h"
#include "version/ProgramVersion.h"

namespace tq58 {

namespace {

constexpr std::int32_t HighestId = 0xFFFF;

int Unusable(CtlContext& c, const std::string& what) { return UsageError(c, what); }

struct SendArguments {
  std::string file;
  bool dryRun = false;
};

// The file is read before the device is touched: one that cannot be used changes nothing.
// Without a transfer, the difference it would make is printed and nothing is written.
int Send(CtlContext& c, const SendArguments& a, bool transfer) {
  SettingsFileFault fault = SettingsFileFault::Unreadable;
  const std::optional<SettingsFile> file = ReadSettingsFile(a.file, &fault);
  if (!file && fault != SettingsFileFault::Unreadable)
    return Unusable(c, SettingsFileFaultLine(c.catalogue, a.file, fault));
  if (!file) return Unusable(c, Format(c.catalogue.Lookup("%s lässt sich nicht lesen"), {a.file}));
  // What the editor cannot hold goes out as the editor makes it; said before the device is
  // touched, so that a script sees it whatever happens next.
  const std::vector<std::string> outOfRange = OutOfRange(c.catalogue, file->cells);
  for (const std::string& line : outOfRange)
    c.env.err << "tq58ctl: " << a.file << ": " << line << "\n";
  c.json.Text("file", a.file);
  c.json.Lines("outOfRange", outOfRange);
  const CtlClient client(c.device, c.catalogue, c.console, c.log);
  Device& device = c.device;
  const Result<Connection> connected = Connect(device);
  if (!connected.ok()) return ExitStatus(connected, c);
  // As Laden: the file's version, and each switch-on minimum the editor corrects; the transfer
  // then sends the block as the editor makes it.
  c.log << FileVersionLine(c.catalogue, file->version) << '\n';
  for (const SetupField& field : SetupFields())
    if (CorrectField(field, FieldValue(field, file->cells)).corrected)
      c.log << c.catalogue.Lookup("Einschalt-Mindestwert wurde korrigiert, bitte neu übertragen !") << '\n';
  const SetupCells planned = AsEdited(file->cells);
  c.json.Lines("changes", SetupDifference(c.catalogue, device.lastReadOut.cells, planned));
  if (transfer) {
    const Result<Transferred> sent = Transfer(device, planned);
    c.json.Flag("transferred", sent.ok());
    // A mismatch: each cell that differed, what was sent and what was read back.
    if (const Transferred* t = sent.learned(); t && !sent.ok()) {
      cJSON* mismatches = cJSON_AddArrayToObject(c.json.root(), "mismatches");
      for (const CellMismatch& m : t->mismatches) {
        cJSON* item = cJSON_CreateObject();
        cJSON_AddNumberToObject(item, "cell", m.cell);
        cJSON_AddNumberToObject(item, "sent", m.sent);
        cJSON_AddNumberToObject(item, "read", m.read);
        cJSON_AddItemToArray(mismatches, item);
      }
    }
    return ExitStatus(sent, c);
  }
  if (!c.options.json) {
    Question question;
    question.change = Question::SetupChange{device.ReadOutOfSelectedDevice(),
                                            device.lastReadOut.cells, planned};
    c.env.out << RenderDetail(question, c.catalogue) << "\n";
  }
  return ExitOk;
}

// Oldest first: the device ID, the time and the file, one backup a line.
int ListBackups(CtlContext& c) {
  const BackupStore store(BackupFolder(c.env, c.options));
  const std::vector<BackupEntry> entries = store.List();
  if (entries.empty())
    c.env.err << "tq58ctl: "
              << Format(c.catalogue.Lookup("keine Sicherungen in %s"), {Utf8FromPath(store.dir())})
              << "\n";
  cJSON* list = cJSON_AddArrayToObject(c.json.root(), "backups");
  for (const BackupEntry& e : entries) {
    if (!c.options.json)
      c.env.out << e.deviceId << "  " << BackupTimeText(e.stamp) << "  " << Utf8FromPath(e.file) << "\n";
    cJSON* entry = cJSON_CreateObject();
    cJSON_AddNumberToObject(entry, "deviceId", e.deviceId);
    cJSON_AddStringToObject(entry, "time", UtcTimeText(BackupTime(e.stamp)).c_str());
    cJSON_AddStringToObject(entry, "file", Utf8FromPath(e.file).c_str());
    cJSON_AddItemToArray(list, entry);
  }
  return ExitOk;
}

struct SaveArguments {
  std::string file;
  std::optional<std::string> legend;
};

int Save(CtlContext& c, const SaveArguments& a) {
  const std::string& path = a.file;
  // The file is checked before the device is touched: one that cannot be saved into leaves
  // the device as it was.
  if (const std::optional<std::string> fault = SaveTargetFault(c.catalogue, path))
    return Unusable(
        c, Format(c.catalogue.Lookup("%s kann nicht gespeichert werden: %s"), {path, *fault}));
  const CtlClient client(c.device, c.catalogue, c.console, c.log);
  const Result<Connection> connected = Connect(c.device);
  if (!connected.ok()) return ExitStatus(connected, c);
  // As Speichern after the connect's read-out: the hardware ID it shows, this program's
  // version, the block as the editor makes it, and the comment: --legend, else the one the
  // file holds, else the comment field as the window starts.
  const ReadOutData& readOut = *connected->readOut;
  SettingsFile values;
  values.hwid = std::to_string(readOut.live.DeviceId);
  values.version = static_cast<std::uint8_t>(ProgramVersion);
  values.cells = AsEdited(readOut.setup);
  values.legend = a.legend.value_or(ExistingLegend(path).value_or(DefaultSetupComment));
  bool codePageLost = false;
  const Outcome saved = SaveSettings(c.catalogue, values, path, codePageLost);
  if (saved.ok()) {
    if (codePageLost) c.log << CodePageLostLine(c.catalogue, path) << '\n';
    c.json.Text("file", path);
    c.json.Numbers("cells", values.cells);
  }
  return ExitStatus(saved, c);
}

struct IdArguments {
  std::string catalogue;
  std::string id;
  bool write = false;
};

int Id(CtlContext& c, const IdArguments& a) {
  const std::optional<std::int32_t> id = StrToInt(a.id);
  if (!id)
    return Unusable(c, Format(c.catalogue.Lookup("die ID '%s' ist keine ganze Zahl"), {a.id}));
  // No device ID lies outside 16 bits: such an ID is a wrong input, not one the catalogue
  // happens not to hold, whether it is written or only looked up.
  if (*id < 0 || *id > HighestId)
    return Unusable(c, Format(c.catalogue.Lookup("die ID %s liegt außerhalb von 0 bis 65535"),
                              {a.id}));
  const std::optional<std::string> json = ReadWholeFile(a.catalogue);
  if (!json)
    return Unusable(c, Format(c.catalogue.Lookup("%s lässt sich nicht lesen"), {a.catalogue}));
  // A file that is no catalogue at all is said as such, with its line, as the station says it.
  if (const std::optional<CatalogueFault> fault = CheckCatalogueText(*json))
    return Unusable(c, a.catalogue + (fault->line > 0 ? ":" + std::to_string(fault->line) : "") +
                           ": " + c.catalogue.Lookup(CatalogueFaultMessage(fault->kind)));

  CatalogueEntry entry;
  const int result = LookupCatalogueText(*json, *id, entry);
  if (!c.options.json)
    c.env.out << "result: " << result << "\ntype: " << entry.type << "\ntk: " << entry.tk
              << "\nlegend: " << entry.legend << "\ndate: " << entry.date << "\n";
  c.json.Number("id", *id);
  c.json.Number("result", result);
  c.json.Text("type", entry.type);
  c.json.Number("tk", entry.tk);
  c.json.Text("legend", entry.legend);
  c.json.Text("date", entry.date);
  if (result != 0) {
    c.json.Error("not-found", Format(c.catalogue.Lookup("die ID steht nicht im Katalog (Ergebnis %d)"),
                                     {static_cast<long long>(result)}));
    return ExitFailed;
  }
  if (!a.write) return ExitOk;

  const CtlClient client(c.device, c.catalogue, c.console, c.log);
  // Asked before the connect, so that a refusal leaves the device as it was.
  if (!c.device.Ask(IdTransferQuestion())) return ExitStatus(Outcome::Refused(), c);
  const Result<Connection> connected = Connect(c.device);
  if (!connected.ok()) return ExitStatus(connected, c);
  const Result<IdWritten> written =
      WriteDeviceId(c.device, static_cast<std::uint16_t>(*id), Confirmation::AskedAlready);
  c.json.Flag("written", written.ok());
  return ExitStatus(written, c);
}

}  // namespace

void AddSettingsCommands(const AddCommand& add, CtlOptions&) {
  auto send = std::make_shared<SendArguments>();
  CLI::App* sendCommand =
      add("send", "connect, load a settings file (or a backup) as Laden does, transfer it verified",
          [send](CtlContext& c) { return Send(c, *send, !send->dryRun); });
  sendCommand->add_option("FILE", send->file, "the settings file (.ini)")->required();
  sendCommand->add_flag("--dry-run", send->dryRun,
                        "print what the transfer would change on the device; write nothing");

  auto diff = std::make_shared<SendArguments>();
  add("diff", "connect, read out and print how a settings file differs from the device",
      [diff](CtlContext& c) { return Send(c, *diff, false); })
      ->add_option("FILE", diff->file, "the settings file (.ini)")
      ->required();

  add("backups",
      "list the setups kept before each write: device ID, time (UTC), file (with --simulate: "
      "those of the simulated devices)",
      [](CtlContext& c) { return ListBackups(c); });

  auto save = std::make_shared<SaveArguments>();
  CLI::App* saveCommand =
      add("save", "connect, read out, save the setup into a file as Speichern does",
          [save](CtlContext& c) { return Save(c, *save); });
  saveCommand
      ->add_option("FILE", save->file,
                   "the settings file (.ini); an existing one keeps its other lines and its "
                   "legend")
      ->required();
  saveCommand->add_option("--legend", save->legend,
                          "the legend (comment) to write; without it an existing file keeps its "
                          "own, a new one gets \"Standardwerte\"");

  auto id = std::make_shared<IdArguments>();
  CLI::App* idCommand =
      add("id",
          "look an ID up in the catalogue (status 1: not found; 2: an ID outside 0 to 65535 or "
          "a file that is no catalogue); --write writes it",
          [id](CtlContext& c) { return Id(c, *id); });
  idCommand->add_option("CATALOGUE", id->catalogue, "the ID catalogue (.json)")->required();
  idCommand->add_option("ID", id->id, "the device ID, 0 to 65535")->required();
  idCommand->add_flag("--write", id->write,
                      "write the ID into cells 200 and 201 with read-back (asks first)");
}

}  // namespace tq58
