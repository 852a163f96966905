#pragma once
// Where a station's records go: its report file (the spool), and a database the sender fills
// from that spool on a thread of its own.

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tq58ctl/Commands.h"
#include "records/DatabaseSink.h"
#include "records/Sender.h"

namespace tq58 {

class StationDatabase {
 public:
  StationDatabase(const CtlContext& c, std::string address, std::string spool);
  const std::string& shown() const { return shown_; }
  DatabaseSink& sink() { return sink_; }

  void StartSending(Millis now, std::ostream& log);
  // A record was written to the spool.
  void Recorded();
  // The last records sent, or left in the spool for the next start (said so).
  void FinishSending();

 private:
  const CtlContext& c_;
  const std::string shown_;  // the address with its password masked
  const std::string spool_;
  DatabaseSink sink_;
  std::ostream* log_ = nullptr;
  std::unique_ptr<RecordSender> sender_;
};

struct StationTargets {
  std::string file;     // the report file, the spool when there is a database too
  std::string station;  // the name in every record
  std::unique_ptr<StationDatabase> database;
};

// The targets --report names (a file, a database, or one of each) and the station's name. A
// database is reached and its schema checked here, before any device. ExitOk, or the status
// to end with (said on the error stream and in the JSON object).
int StationReportTargets(CtlContext& c, const std::vector<std::string>& reports,
                         const std::string& station, StationTargets& targets);

}  // namespace tq58
