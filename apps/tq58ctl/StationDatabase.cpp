/*
 * Sorts the --report values into a spool file and a database address, and carries spooled records
 * to the database through a RecordSender. StationReportTargets comes first and hands over a
 * StationDatabase only once its connection and schema have passed. StartSending then creates the
 * sender, Recorded wakes it after each record, and FinishSending ends it and reports the counts.
 * Without a running sender the last two do nothing.
 */
#include "tq58ctl/StationDatabase.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <filesystem>

#include "tq58/Format.h"
#include "tq58/Utf8Path.h"
#include "records/Address.h"

namespace tq58 {

namespace {

std::string HostName() {
#ifdef _WIN32
  char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = sizeof name;
  // size goes in as the buffer's capacity and comes back as the name's length without its
  // terminating null.
  if (GetComputerNameA(name, &size)) return std::string(name, size);
#else
  char name[256] = {};
  // The last byte is held back and stays zero, so a name cut to fit still ends in a null. An empty
  // name falls through to the fixed one.
  if (::gethostname(name, sizeof name - 1) == 0 && name[0]) return name;
#endif
  return "station";
}

// A station's name as part of a file name.
std::string FileNamePart(const std::string& name) {
  std::string part;
  for (const char ch : name) {
    const bool plain = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                       (ch >= '0' && ch <= '9') || ch == '-' || ch == '_' || ch == '.';
    part += plain ? ch : '_';
  }
  return part.empty() || part[0] == '.' ? "_" + part : part;
}

// Returns the status so that a failed check can report and leave in one statement.
int Refuse(CtlContext& c, const char* kind, const std::string& text) {
  c.env.err << "tq58ctl: " << text << "\n";
  c.json.Error(kind, text);
  return ExitUsage;
}

}  // namespace

// shown_ is declared before sink_, so the address is masked before it is moved away.
StationDatabase::StationDatabase(const CtlContext& c, std::string address, std::string spool)
    : c_(c), shown_(MaskedAddress(address)), spool_(std::move(spool)), sink_(std::move(address)) {}

// The events write through log_, so the stream must live until FinishSending has returned.
void StationDatabase::StartSending(Millis now, std::ostream& log) {
  log_ = &log;
  SenderEvents events;
  events.away = [this](const std::string& error) {
    *log_ << Format(c_.catalogue.Lookup("Die Datenbank ist nicht erreichbar (%s); die Station "
                                        "schreibt in den Zwischenspeicher %s und sendet später"),
                    {error, spool_})
          << '\n';
  };
  events.back = [this] {
    *log_ << c_.catalogue.Lookup("Die Datenbank ist wieder erreichbar; die Station sendet den "
                                 "Zwischenspeicher")
          << '\n';
  };
  events.passedOver = [this](std::size_t line, const std::string& error) {
    *log_ << Format(c_.catalogue.Lookup("Zeile %d des Zwischenspeichers wird übergangen: %s"),
                    {static_cast<long long>(line), error})
          << '\n';
  };
  sender_ = std::make_unique<RecordSender>(sink_, PathFromUtf8(spool_), c_.session.clock(),
                                           std::move(events));
  sender_->Start(now);
}

void StationDatabase::Recorded() {
  if (sender_) sender_->Notify();
}

void StationDatabase::FinishSending() {
  if (!sender_) return;
  // Finish comes before sent(), so that the count includes what goes out at the very end.
  const std::size_t unsent = sender_->Finish();
  c_.json.Number("sent", static_cast<double>(sender_->sent()));
  c_.json.Number("unsent", static_cast<double>(unsent));
  if (unsent > 0)
    *log_ << Format(c_.catalogue.Lookup("%d Protokolle sind noch nicht in der Datenbank; der "
                                        "nächste Start der Station sendet sie aus %s"),
                    {static_cast<long long>(unsent), spool_})
          << '\n';
  sender_.reset();
}

int StationReportTargets(CtlContext& c, const std::vector<std::string>& reports,
                         const std::string& station, StationTargets& targets) {
  targets.station = station.empty() ? HostName() : station;
  std::string address;
  for (const std::string& report : reports) {
    // A reference to the slot this value belongs in. If it is already filled, a second value of
    // the same kind was given, and the slot's address picks the message.
    std::string& into = IsDatabaseAddress(report) ? address : targets.file;
    if (!into.empty())
      return Refuse(c, "usage", &into == &address
                                    ? c.catalogue.Lookup("--report nennt mehr als eine Datenbank")
                                    : c.catalogue.Lookup("--report nennt mehr als eine Datei"));
    into = report;
  }
  if (address.empty()) return ExitOk;
  const std::string shown = MaskedAddress(address);
  if (targets.file.empty()) {
    // The spool of a station that names no file: one per station name in the state folder.
    const std::filesystem::path folder = BackupFolder(c.env, c.options).parent_path() / "station";
    // A failure here is left to show when the station opens the spool file.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    targets.file = Utf8FromPath(folder / (FileNamePart(targets.station) + ".jsonl"));
  }
  // The checks below connect the sink's own database object, the one the sender later works with.
  auto database = std::make_unique<StationDatabase>(c, address, targets.file);
  RecordsDatabase& db = database->sink().database();
  std::string error;
  if (!db.Connect(address, error))
    return Refuse(c, "database",
                  Format(c.catalogue.Lookup("Die Datenbank %s ist nicht erreichbar: %s"),
                         {shown, error}));
  const std::optional<int> version = db.SchemaVersion(error);
  if (!version)
    return Refuse(c, "database",
                  Format(c.catalogue.Lookup("Die Datenbank %s ist nicht erreichbar: %s"),
                         {shown, error}));
  // Tested before the older-version case, which 0 would also meet: no schema needs creating, not
  // upgrading.
  if (*version == 0)
    return Refuse(c, "database",
                  Format(c.catalogue.Lookup("Die Datenbank %s hat kein Schema für die Protokolle; "
                                            "„tq58ctl records init“ legt es an"),
                         {shown}));
  if (*version > RecordsSchemaVersion)
    return Refuse(c, "database",
                  Format(c.catalogue.Lookup("Das Schema der Protokolle in %s hat die Version %d, "
                                            "dieses Programm kennt nur die Versionen bis %d"),
                         {shown, static_cast<long long>(*version),
                          static_cast<long long>(RecordsSchemaVersion)}));
  if (*version < RecordsSchemaVersion)
    return Refuse(c, "database",
                  Format(c.catalogue.Lookup("Das Schema der Protokolle in %s hat die Version %d; "
                                            "„tq58ctl records init“ bringt es auf %d"),
                         {shown, static_cast<long long>(*version),
                          static_cast<long long>(RecordsSchemaVersion)}));
  // Handed over only now; a refusal above destroys the object and leaves targets.database null.
  targets.database = std::move(database);
  return ExitOk;
}

}  // namespace tq58
