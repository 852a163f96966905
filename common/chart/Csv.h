#pragma once
// The recording: one line per read-out, comma-separated, with a decimal point whatever the
// system's locale, flushed as it is written so that a run cut short leaves a complete file.
//
//   time,t_s,ADC,ADC_RefStart,DAC,DAC_V,Q,SensorError,Window,W1Low,W1High,W2Low,W2High,W3Low,W3High
//   2026-12-15T11:38:29.500Z,0.500,521,519,615,6.01,1,0,1,207,311,311,415,415,493
//
// time is UTC with milliseconds; t_s the seconds since the recording began, on the session's
// clock (virtual in a simulated session without pauses, where time is the clock's own). The
// bounds of an empty window are left empty.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "chart/Sample.h"

namespace tq58 {

// Where the recording's time starts: the session's clock and the wall clock at that moment.
struct CsvOrigin {
  Millis t0 = 0;
  std::chrono::system_clock::time_point wall0{};
};

std::string CsvHeader();
// One line, without its line break.
std::string CsvLine(const ChartSample& sample, const CsvOrigin& origin);

class CsvRecorder {
 public:
  // Creates or empties the file and writes the header; false when it cannot be written.
  bool Open(const std::filesystem::path& file, const CsvOrigin& origin);
  // One line for the read-out, flushed at once; false when the file could not take it.
  bool Write(const ChartSample& sample);
  void Close();

  bool isOpen() const { return out_.is_open(); }
  const std::filesystem::path& file() const { return file_; }
  // The read-out lines written since Open.
  long long lines() const { return lines_; }

 private:
  std::ofstream out_;
  std::filesystem::path file_;
  CsvOrigin origin_;
  long long lines_ = 0;
};

}  // namespace tq58
