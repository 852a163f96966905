// watch: the window's continuous read-out without a window, one line per read-out on the
// standard output and, with --csv, in a file, until --count read-outs are done, a read-out
// fails or Ctrl-C stops it.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>

#include "chart/Csv.h"
#include "chart/Sample.h"
#include "tq58/Connection.h"
#include "tq58/Continuous.h"
#include "tq58/Format.h"
#include "tq58/Utf8Path.h"
#include "tq58ctl/Commands.h"
#include "tq58ctl/CtlClient.h"
#include "tq58ctl/Interrupt.h"
#include "tq58ctl/ReadReport.h"

namespace tq58 {

namespace {

struct WatchOptions {
  Millis interval = 0;  // 0: Timer1's own interval
  std::optional<std::string> csv;  // UTF-8, as every file name the command line takes
  long long count = 0;  // 0: until stopped
};

// Said on the error stream and, with --json, as the error's reason.
void CannotWrite(CtlContext& c, const std::string& file) {
  const std::string reason = Format(c.catalogue.Lookup("%s lässt sich nicht schreiben"), {file});
  c.env.err << "tq58ctl: " << reason << "\n";
  c.json.Error("cannot-write", reason);
}

int Watch(CtlContext& c, const WatchOptions& o) {
  const InterruptScope interrupt;
  const CtlClient client(c.device, c.catalogue, c.console, c.log);
  // With --json, a JSON object a read-out instead of the CSV lines, and one for a failure,
  // whenever it comes.
  c.json.SetStreamed();
  // The file first: one that cannot be written leaves the device alone.
  Clock& clock = c.device.clock();
  const CsvOrigin origin{clock.Now(), std::chrono::system_clock::now()};
  CsvRecorder recorder;
  if (o.csv && !recorder.Open(PathFromUtf8(*o.csv), origin)) {
    CannotWrite(c, *o.csv);
    return ExitUsage;
  }
  const Result<Connection> connected = Connect(c.device);
  if (!connected.ok()) return ExitStatus(connected, c);

  bool fileFailed = false;
  if (!c.options.json) c.env.out << CsvHeader() << '\n' << std::flush;
  const ContinuousOptions continuous{.interval = o.interval > 0 ? o.interval : ContinuousOptions{}.interval,
                                     .count = o.count,
                                     .stopRequested = [] { return Interrupted(); }};
  const Result<long long> taken =
      ReadContinuously(c.device, continuous, [&](const ReadOutData& readOut) {
        const ChartSample sample = SampleOf(clock.Now(), readOut.reply.data());
        if (c.options.json) {
          JsonOut line;
          line.Number("t", static_cast<double>(sample.t - origin.t0));
          line.Adopt(ReadReportObject(ReadReport{std::span<const std::uint8_t, 32>(readOut.setup),
                                                 readOut.live}));
          c.env.out << line.PrintLine() << std::flush;
        } else {
          c.env.out << CsvLine(sample, origin) << '\n' << std::flush;
        }
        if (recorder.isOpen() && !recorder.Write(sample)) fileFailed = true;
        return !fileFailed;
      });
  recorder.Close();
  if (fileFailed) {
    CannotWrite(c, *o.csv);
    return ExitFailed;
  }
  return ExitStatus(taken, c);
}

}  // namespace

void AddWatchCommands(const AddCommand& add, CtlOptions& options) {
  auto o = std::make_shared<WatchOptions>();
  CLI::App* watch =
      add("watch",
          "connect and read out continuously, as Live does: a CSV line per read-out until Ctrl-C",
          [o](CtlContext& c) { return Watch(c, *o); });
  // The output is the lines; the log goes to the error stream.
  watch->preparse_callback([&options](std::size_t) { options.logToErr = true; });
  watch
      ->add_option("--interval", o->interval,
                   "milliseconds between the end of a read-out and the next (default: 500)")
      ->type_name("MS")
      ->check(CLI::Range(1LL, 3'600'000LL));
  watch->add_option("--csv", o->csv, "record the lines in FILE as well, flushed line by line")
      ->type_name("FILE");
  watch->add_option("--count", o->count, "stop after N read-outs")
      ->type_name("N")
      ->check(CLI::Range(1LL, 1'000'000'000LL));
}

}  // namespace tq58
