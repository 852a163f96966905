// station: a production line's provisioning of each device plugged in, by a recipe.

#include <cjson/cJSON.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "tq58/Calibration.h"
#include "tq58/Firmware.h"
#include "tq58/Format.h"
#include "tq58/Identity.h"
#include "tq58/Ports.h"
#include "tq58/SetupFields.h"
#include "tq58/Transfer.h"
#include "tq58/Utf8Path.h"
#include "tq58ctl/Commands.h"
#include "tq58ctl/CtlClient.h"
#include "tq58ctl/Interrupt.h"
#include "tq58ctl/PrefixedLines.h"
#include "tq58ctl/Provision.h"
#include "tq58ctl/StationDatabase.h"
#include "station/Recipe.h"
#include "station/Report.h"
#include "storage/SettingsFile.h"

namespace tq58 {

namespace {

struct StationArgs {
  std::string recipe;
  std::vector<std::string> reports;  // a file, a database, or one of each
  std::string station;               // empty: the host's name
  long long count = 0;  // devices to provision; 0: until Ctrl-C
};

// How often the station looks at the bus, on the session's clock.
constexpr Millis BusLook = 100;

// One device's run in a thread of its own, on a device of its own.
struct Job {
  std::unique_ptr<Device> device;
  DeviceRecord record;
  std::string shownReason;  // the record's reason in the client's language
  std::atomic<bool> done{false};
  std::jthread thread;
};

int Fault(CtlContext& c, const RecipeFault& fault) {
  std::string text = FaultText(fault, c.catalogue);
  if (!fault.outOfRange.empty()) {
    // The settings file's values the station would not write as they stand.
    text = fault.file + ": " +
           c.catalogue.Lookup("Die Einstellungsdatei enthält Werte, die so nicht geschrieben werden:");
    for (const RecipeFault::Field& field : fault.outOfRange)
      text += "\n  " + (field.correctedTo
                            ? Format(c.catalogue.Lookup("%s %d würde zu %d korrigiert"),
                                     {field.name, static_cast<long long>(field.value),
                                      static_cast<long long>(*field.correctedTo)})
                            : Format(c.catalogue.Lookup("%s %d liegt außerhalb von %d bis %d"),
                                     {field.name, static_cast<long long>(field.value),
                                      static_cast<long long>(field.min),
                                      static_cast<long long>(field.max)}));
  }
  c.env.err << "tq58ctl: " << text << "\n";
  c.json.Error("recipe", text);
  return ExitUsage;
}

// The questions the recipe's steps put on every device, in the order of the steps; each one
// once (a calibration named twice asks once).
std::vector<Question> RecipeQuestions(const ProvisionPlan& plan) {
  std::vector<Question> questions;
  if (plan.firmwareFile) questions.push_back(FirmwareUpdateQuestion());
  if (plan.settings) questions.push_back(TransferQuestion());
  if (plan.id) questions.push_back(IdTransferQuestion());
  for (const CalibrationCommand* command : plan.calibrate) {
    Question question = CalibrationQuestion(*command);
    if (std::none_of(questions.begin(), questions.end(),
                     [&](const Question& q) { return q.text == question.text; }))
      questions.push_back(std::move(question));
  }
  return questions;
}

// The answers given before the first device: Yes to each question confirmed then, No to any
// other. It never asks, so nothing waits for a person in the middle of a run.
class Confirmed final : public QuestionPolicy {
 public:
  explicit Confirmed(std::vector<Question> questions) : questions_(std::move(questions)) {}
  bool Ask(const Question& question) override {
    return std::any_of(questions_.begin(), questions_.end(), [&](const Question& q) {
      return q.kind == question.kind && q.text == question.text;
    });
  }

 private:
  const std::vector<Question> questions_;
};

// The log on a terminal with the running count as its last line, rewritten in place: each
// line of the log goes out above it. Written to only under the console's output lock.
class CountedLines final : public std::streambuf {
 public:
  explicit CountedLines(std::ostream& target) : target_(target) {}
  void SetCount(const std::string& count) {
    Erase();
    count_ = count;
    target_ << count_ << std::flush;
  }
  // The count taken away, for the last line.
  void Clear() {
    Erase();
    count_.clear();
    target_ << std::flush;
  }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    Put(traits_type::to_char_type(c));
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    for (std::streamsize i = 0; i < n; ++i) Put(s[i]);
    return n;
  }

 private:
  void Put(char c) {
    line_ += c;
    if (c != '\n') return;
    Erase();
    target_ << line_ << count_ << std::flush;
    line_.clear();
  }
  // Blanks over the count, the cursor back at the line's start.
  void Erase() {
    if (!count_.empty()) target_ << '\r' << std::string(count_.size(), ' ') << '\r';
  }

  std::ostream& target_;
  std::string count_;
  std::string line_;
};

// A device's last line: passed, or the step it failed at (its name as the report has it) and
// why.
std::string RecordLineText(const Catalogue& catalogue, const Job& j) {
  if (j.record.pass) return catalogue.Lookup("bestanden");
  return Format(catalogue.Lookup("nicht bestanden bei %s: %s"),
                {j.record.failedStep, j.shownReason});
}

std::string CountText(const Catalogue& catalogue, long long passed, long long failed) {
  return Format(catalogue.Lookup("Station: %lld bestanden, %lld nicht bestanden"),
                {passed, failed});
}

int Station(CtlContext& c, const StationArgs& a) {
  // The recipe and every file it names before any device is touched.
  const std::variant<Recipe, RecipeFault> read = ReadRecipe(PathFromUtf8(a.recipe));
  if (const auto* fault = std::get_if<RecipeFault>(&read)) return Fault(c, *fault);
  const Recipe& recipe = std::get<Recipe>(read);
  CheckedRecipe checked;
  if (const std::optional<RecipeFault> fault = CheckRecipe(recipe, &checked))
    return Fault(c, *fault);
  ProvisionPlan plan;
  if (recipe.firmware) plan.firmwareFile = Utf8FromPath(*recipe.firmware);
  plan.firmwareVersion = recipe.firmwareVersion;
  if (recipe.settings) plan.settings = checked.settingsBlock;
  plan.id = recipe.id;
  plan.calibrate = recipe.calibrate;
  plan.verify = recipe.verify;

  // Where the records go, and the database reached and its schema checked, before the
  // question and before any device.
  StationTargets targets;
  if (const int status = StationReportTargets(c, a.reports, a.station, targets); status != ExitOk)
    return status;

  // Every question the recipe implies, asked once before any device is touched: the station
  // runs unattended and never stops to ask in the middle of a run.
  const std::vector<Question> questions = RecipeQuestions(plan);
  if (!questions.empty()) {
    std::string detail =
        c.catalogue.Lookup("Die Station beantwortet an jedem Gerät diese Fragen mit Ja:");
    for (const Question& question : questions)
      detail += "\n  " + OneLine(Render(question.text, c.catalogue));
    if (!c.console.Confirm(c.catalogue.Lookup("Soll die Station mit diesem Rezept starten ?"),
                           detail, &c.catalogue)) {
      if (!c.console.CanAsk()) {
        c.json.Error("usage", c.catalogue.Lookup("kein Terminal, auf dem gefragt werden kann "
                                                 "(--yes antwortet mit Ja)"));
        return ExitUsage;
      }
      return ExitStatus(Outcome::Refused(), c);
    }
  }
  Confirmed confirmed(questions);
  // The spool in front of the database: opened and started before any device is touched.
  const std::unique_ptr<StationDatabase> database = std::move(targets.database);
  const std::string& reportFile = targets.file;
  // The adapters --port names; all of them when it names none.
  const auto wanted = [&c](std::uint32_t portId) {
    return c.options.ports.empty() || std::find(c.options.ports.begin(), c.options.ports.end(),
                                                portId) != c.options.ports.end();
  };

  ReportFile report;
  if (!reportFile.empty()) {
    std::string error;
    if (!report.Open(PathFromUtf8(reportFile), error, c.catalogue)) {
      c.env.err << "tq58ctl: " << error << "\n";
      c.json.Error("cannot-write", error);
      return ExitUsage;
    }
  }

  const InterruptScope interrupt;
  // On a terminal the running count is the output's last line, rewritten in place; a pipe or
  // a file gets the log's lines and the last count only.
  const bool terminal = c.env.outputIsTerminal && &c.log == &c.env.out;
  CountedLines countedLines(c.log);
  std::ostream counted(&countedLines);
  std::ostream& shown = terminal ? counted : c.log;
  std::atomic<bool> stop{false};
  // A device's run that ends wakes the station.
  std::mutex ended;
  std::condition_variable endedSignal;
  std::map<std::uint32_t, std::unique_ptr<Job>> running;
  std::vector<std::uint32_t> waiting;  // came back while their last run was still ending
  long long started = 0, passed = 0, failed = 0, recorded = 0;
  cJSON* records = cJSON_AddArrayToObject(c.json.root(), "devices");
  Clock& clock = c.device.clock();

  const auto start = [&](std::uint32_t portId) {
    if (!wanted(portId)) return;
    if (a.count > 0 && started >= a.count) return;
    if (running.count(portId)) {
      waiting.push_back(portId);
      return;
    }
    ++started;
    auto job = std::make_unique<Job>();
    job->device = c.session.NewDevice(portId);
    job->device->withoutBackup = c.device.withoutBackup;
    job->device->SetTraceEnabled(c.device.TraceEnabled());
    Job& j = *job;
    const Millis now = clock.Now();
    // The run's ID, made as it starts.
    j.thread = std::jthread([&c, &j, &plan, &stop, &ended, &endedSignal, &shown, &confirmed,
                             &targets, now, portId, runId = NewRunId()] {
      const ClockThread time(c.session.clock(), now);
      PrefixedStream log(shown, c.console.outputLock(), "[" + std::to_string(portId) + "] ");
      {
        const CtlClient client(*j.device, c.catalogue, c.console, log);
        j.device->SetQuestionPolicy(&confirmed);
        j.record = Provision(*j.device, plan, c.catalogue,
                             [&stop] { return stop.load() || Interrupted(); }, &j.shownReason);
      }
      j.record.uuid = runId;
      j.record.station = targets.station;
      log << RecordLineText(c.catalogue, j) << '\n';
      j.device->ClosePort();  // on its own thread, beside the others' runs
      {
        const std::lock_guard<std::mutex> lock(ended);
        j.done = true;
      }
      endedSignal.notify_all();
    });
    running[portId] = std::move(job);
  };
  // The ones that are done: their record in the report, and the count.
  const auto reap = [&] {
    for (auto it = running.begin(); it != running.end();) {
      Job& j = *it->second;
      if (!j.done) {
        ++it;
        continue;
      }
      if (j.thread.joinable()) j.thread.join();
      (j.record.pass ? passed : failed) += 1;
      if (report.isOpen() && !report.Append(j.record))
        c.env.err << "tq58ctl: "
                  << Format(c.catalogue.Lookup("%s lässt sich nicht schreiben"), {reportFile})
                  << "\n";
      ++recorded;
      if (database) database->Recorded();
      if (c.env.stationRecorded) c.env.stationRecorded(recorded);
      // Kept for the JSON object only when it is asked for: a line that runs for days keeps
      // no record in memory.
      if (c.options.json) cJSON_AddItemToArray(records, cJSON_Parse(RecordLine(j.record).c_str()));
      if (terminal) {
        const std::lock_guard<std::mutex> lock(c.console.outputLock());
        countedLines.SetCount(CountText(c.catalogue, passed, failed));
      }
      const std::uint32_t portId = it->first;
      it = running.erase(it);
      if (const auto w = std::find(waiting.begin(), waiting.end(), portId); w != waiting.end()) {
        waiting.erase(w);
        start(portId);
      }
    }
  };

  // The devices already plugged in, then each one as its adapter comes.
  PrefixedStream log(shown, c.console.outputLock(), "");
  PrefixedStream senderLog(shown, c.console.outputLock(), "");
  if (database) database->StartSending(clock.Now(), senderLog);
  const CtlClient client(c.device, c.catalogue, c.console, log);
  for (const std::uint32_t portId : SearchPorts(c.device)) start(portId);
  c.device.ports().PollBusEvents();
  while (!Interrupted() && (a.count == 0 || passed + failed < a.count)) {
    reap();
    for (const BusEvent& e : PollBus(c.device))
      if (e.kind == BusEvent::Kind::Arrived) start(e.portId);
    if (Interrupted() || (a.count > 0 && passed + failed >= a.count)) break;
    if (running.empty()) {
      c.device.ports().AwaitBus(clock, BusLook);
    } else {
      // While devices run, the station waits for one of them to end, looking at the bus every
      // BusLook of real time; its own clock stands still meanwhile, so that on virtual time
      // what the bench has planned comes in the devices' time, not ahead of it.
      std::unique_lock<std::mutex> lock(ended);
      endedSignal.wait_for(lock, std::chrono::milliseconds(BusLook), [&] {
        return std::any_of(running.begin(), running.end(),
                           [](const auto& r) { return r.second->done.load(); });
      });
    }
  }
  // Ctrl-C: each device ends after the step it is in, and its record says so.
  stop = true;
  for (auto& [portId, job] : running) job->thread.join();
  reap();

  // What the database has not confirmed yet stays in the spool for the next start.
  if (database) database->FinishSending();
  if (terminal) {
    const std::lock_guard<std::mutex> lock(c.console.outputLock());
    countedLines.Clear();
  }
  c.json.Number("pass", static_cast<double>(passed));
  c.json.Number("fail", static_cast<double>(failed));
  log << CountText(c.catalogue, passed, failed) << '\n';
  // Ctrl-C is the station's way to end: the status says whether every device passed.
  return failed == 0 ? ExitOk : ExitFailed;
}

}  // namespace

void AddStationCommands(const AddCommand& add, CtlOptions&) {
  auto args = std::make_shared<StationArgs>();
  CLI::App* station = add(
      "station",
      "provision each device plugged in by a recipe (TOML): its firmware, settings, ID, "
      "calibrations and a last check, several at once, until Ctrl-C or --count devices",
      [args](CtlContext& c) { return Station(c, *args); });
  station->add_option("RECIPE", args->recipe, "the recipe, a TOML file")->required();
  station->add_option("--report", args->reports,
                      "append a JSON line per device to this file (JSON Lines); or send each "
                      "device's record to this PostgreSQL database (postgresql://HOST/DB, any "
                      "libpq connection string), its spool the file given with it or one in the "
                      "state folder; both may be given")
      ->type_name("FILE|postgresql://...")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  station->add_option("--station", args->station,
                      "the station's name in every record (default: the host's name)")
      ->type_name("NAME");
  station->add_option("--count", args->count, "stop after this many devices")
      ->type_name("N")
      ->check(CLI::PositiveNumber);
}

}  // namespace tq58
