// records: the stations' records asked, from a database or a report file; and the database's
// schema made or brought up to date.

#include <cjson/cJSON.h>

#include <memory>
#include <tuple>

#include "tq58ctl/Commands.h"
#include "tq58/Format.h"
#include "tq58/Utf8Path.h"
#include "records/Address.h"
#include "records/Database.h"
#include "records/Query.h"

namespace tq58 {

namespace {

// Filled while the command line is parsed and read by Records when the command runs. A device of
// -1 and empty strings stand for options not given, and put no restriction on the query.
struct RecordsArgs {
  std::vector<std::string> words;  // SOURCE, or init URL
  int device = -1;
  std::string since, until, station, firmware;
  bool failed = false;
};

// Reports a failure twice, on the error stream and in the JSON answer under `kind`, and hands back
// `status` so that a caller can refuse in a single return statement.
int Refuse(CtlContext& c, const char* kind, const std::string& text, int status) {
  c.env.err << "tq58ctl: " << text << "\n";
  c.json.Error(kind, text);
  return status;
}

std::string Id(const std::optional<std::uint16_t>& id) { return id ? std::to_string(*id) : "-"; }

// A reason on the run's one line.
std::string Flat(std::string text) {
  // Each break character becomes one blank, so "\r\n" leaves two.
  for (char& ch : text)
    if (ch == '\n' || ch == '\r') ch = ' ';
  return text;
}

// The arguments fill the eight placeholders in this order, which a translation has to keep. Absent
// IDs and versions show as "-", so a run that never connected still has every place filled.
std::string RunLine(const Catalogue& catalogue, const DeviceRecord& r) {
  const std::string verdict =
      r.pass ? catalogue.Lookup("bestanden")
             : Format(catalogue.Lookup("Fehler bei %s: %s"), {r.failedStep, Flat(r.reason)});
  return Format(catalogue.Lookup("%s  Station %s  Port %s  ID %s → %s  Firmware %s → %s  %s"),
                {r.start, r.station, std::to_string(r.port), Id(r.idBefore), Id(r.idAfter),
                 r.firmwareBefore.value_or("-"), r.firmwareAfter.value_or("-"), verdict});
}

// The exit status tells the two failures apart: ExitUsage when the database cannot be reached,
// ExitFailed when it was reached but its schema could not be made. Messages name the database by
// its masked address, never by `address` itself.
int Init(CtlContext& c, const std::string& address) {
  const std::string shown = MaskedAddress(address);
  RecordsDatabase db;
  std::string error;
  if (!db.Connect(address, error))
    return Refuse(c, "database",
                  Format(c.catalogue.Lookup("Die Datenbank %s ist nicht erreichbar: %s"),
                         {shown, error}),
                  ExitUsage);
  // Init reports through `from` the version it found; when that equals RecordsSchemaVersion, the
  // message says the schema was already current, otherwise it names both versions.
  int from = 0;
  if (!db.Init(from, error))
    return Refuse(c, "database",
                  Format(c.catalogue.Lookup("Das Schema der Protokolle in %s wurde nicht angelegt: %s"),
                         {shown, error}),
                  ExitFailed);
  c.json.Number("from", from);
  c.json.Number("version", RecordsSchemaVersion);
  c.log << (from == RecordsSchemaVersion
                ? Format(c.catalogue.Lookup("Das Schema der Protokolle in %s hat schon die Version %d"),
                         {shown, static_cast<long long>(RecordsSchemaVersion)})
                : Format(c.catalogue.Lookup("Das Schema der Protokolle in %s hat jetzt die Version %d "
                                            "(vorher %d)"),
                         {shown, static_cast<long long>(RecordsSchemaVersion),
                          static_cast<long long>(from)}))
        << '\n';
  return ExitOk;
}

// The word count decides first: "init" alone is taken as the name of a source, and two words are
// accepted only when the first is "init".
int Records(CtlContext& c, const RecordsArgs& a) {
  if (a.words.size() == 2 && a.words[0] == "init") return Init(c, a.words[1]);
  if (a.words.size() != 1)
    return Refuse(c, "usage",
                  c.catalogue.Lookup("records erwartet eine Quelle, oder init und eine Datenbank"),
                  ExitUsage);
  const std::string& source = a.words[0];
  RecordQuery query;
  // The range check on --device keeps a given value within 0 to 65535, so the cast to 16 bits
  // loses nothing.
  if (a.device >= 0) query.device = static_cast<std::uint16_t>(a.device);
  // The tuples hold pointers, so the loop writes straight into the query's bounds. The flag is
  // true only for --until, where a bare date has to take in that whole day: --until 2024-05-03
  // still includes the runs started on May 3.
  for (const auto& [text, bound, endOfDay, option] :
       {std::tuple{&a.since, &query.since, false, "--since"},
        std::tuple{&a.until, &query.until, true, "--until"}}) {
    if (text->empty()) continue;
    *bound = QueryTime(*text, endOfDay);
    // A date that cannot be read ends the command before any source is opened, rather than
    // widening the search by dropping the bound.
    if (!*bound)
      return Refuse(c, "usage",
                    Format(c.catalogue.Lookup("%s %s ist kein Datum (JJJJ-MM-TT oder "
                                              "JJJJ-MM-TTThh:mm[:ss], UTC)"),
                           {std::string(option), *text}),
                    ExitUsage);
  }
  query.failed = a.failed;
  if (!a.station.empty()) query.station = a.station;
  if (!a.firmware.empty()) query.firmware = a.firmware;

  std::vector<DeviceRecord> records;
  std::string error;
  // Both branches either fill `records` or return, so the output after them does not depend on the
  // kind of source.
  if (IsDatabaseAddress(source)) {
    const std::string shown = MaskedAddress(source);
    RecordsDatabase db;
    if (!db.Connect(source, error))
      return Refuse(c, "database",
                    Format(c.catalogue.Lookup("Die Datenbank %s ist nicht erreichbar: %s"),
                           {shown, error}),
                    ExitUsage);
    std::optional<std::vector<DeviceRecord>> found = db.Find(query, error);
    if (!found)
      return Refuse(c, "database",
                    Format(c.catalogue.Lookup("Die Protokolle in %s können nicht gelesen werden: %s"),
                           {shown, error}),
                    ExitFailed);
    records = std::move(*found);
  } else {
    std::size_t unreadable = 0;
    // Only a failure of the whole read ends the command; lines that are no records are merely
    // counted, and the readable ones are still listed with ExitOk.
    if (!ReadReportRecords(PathFromUtf8(source), query, records, unreadable, error))
      return Refuse(c, "cannot-read", error, ExitUsage);
    // Written even when it is zero, but only for a report file; a database answer has no such
    // number.
    c.json.Number("unreadable", static_cast<double>(unreadable));
    if (unreadable > 0)
      c.env.err << "tq58ctl: "
                << Format(c.catalogue.Lookup("%s: %d Zeilen sind keine Protokolle"),
                          {source, static_cast<long long>(unreadable)})
                << "\n";
  }
  cJSON* runs = cJSON_AddArrayToObject(c.json.root(), "runs");
  for (const DeviceRecord& r : records) {
    // The record's own JSON line is parsed back into an object, so the answer carries the same
    // fields as a report line. The array then owns the object, and c.json.root() owns the array.
    cJSON_AddItemToArray(runs, cJSON_Parse(RecordLine(r).c_str()));
    if (!c.options.json) c.env.out << RunLine(c.catalogue, r) << '\n';
  }
  // A query that matches no run is a success too, with an empty "runs" array.
  return ExitOk;
}

}  // namespace

// The options keep references into `args` and fill it after this function has returned; the copy
// of the shared pointer held by the command's lambda keeps it alive until then.
void AddRecordsCommands(const AddCommand& add, CtlOptions&) {
  auto args = std::make_shared<RecordsArgs>();
  CLI::App* records = add(
      "records",
      "the stations' records, one line per run, from a database (postgresql://...) or a report "
      "file; \"records init URL\" creates the database's schema or upgrades it",
      [args](CtlContext& c) { return Records(c, *args); });
  // The parser checks only that there are one or two words; Records checks that two of them begin
  // with "init".
  records->add_option("SOURCE", args->words, "a report file or a database; or init and a database")
      ->required()
      ->expected(1, 2);
  records->add_option("--device", args->device, "only the runs of this device ID (before or after)")
      ->type_name("ID")
      ->check(CLI::Range(0, 65535));
  records->add_option("--since", args->since, "only the runs started from this date or time on (UTC)")
      ->type_name("DATE");
  records->add_option("--until", args->until,
                      "only the runs started before this time, or on or before this date (UTC)")
      ->type_name("DATE");
  records->add_flag("--failed", args->failed, "only the runs that failed");
  records->add_option("--station", args->station, "only this station's runs")->type_name("NAME");
  records->add_option("--firmware", args->firmware,
                      "only the runs that left the device with this firmware version (1.4)")
      ->type_name("VERSION");
}

}  // namespace tq58
