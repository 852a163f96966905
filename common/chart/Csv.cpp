/*
 * Formats samples as CSV lines and writes them to a file. Both time columns come from the same
 * elapsed time, the sample's session time less t0, which is added to wall0 for the UTC text, so
 * they cannot drift apart. CsvRecorder keeps the origin given to Open for the writes that follow.
 */
#include "chart/Csv.h"

#include <fmt/format.h>

#include <ctime>

#include "tq58/Calendar.h"

namespace tq58 {

namespace {

// ISO 8601 in UTC with milliseconds, from the platform's calendar arithmetic in UTC, which knows no
// locale.
std::string UtcText(std::chrono::system_clock::time_point at) {
  const auto ms = std::chrono::floor<std::chrono::milliseconds>(at.time_since_epoch()).count();
  // Rounds down before 1970 as well, which keeps the fraction within 0 to 999: -1 ms is second -1
  // and fraction 999.
  const std::time_t seconds = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
  const long long fraction = ms - static_cast<long long>(seconds) * 1000;
  const std::tm tm = UtcCalendar(seconds);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", tm.tm_year + 1900, tm.tm_mon + 1,
                     tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, fraction);
}

std::string Seconds(Millis ms) {
  // The sign is written separately because -500 / 1000 is 0 and would lose it; -500 ms gives
  // -0.500.
  const char* sign = ms < 0 ? "-" : "";
  const Millis magnitude = ms < 0 ? -ms : ms;
  return fmt::format("{}{}.{:03}", sign, magnitude / 1000, magnitude % 1000);
}

}  // namespace

std::string CsvHeader() {
  return "time,t_s,ADC,ADC_RefStart,DAC,DAC_V,Q,SensorError,Window,"
         "W1Low,W1High,W2Low,W2High,W3Low,W3High";
}

std::string CsvLine(const ChartSample& s, const CsvOrigin& origin) {
  const Millis elapsed = s.t - origin.t0;
  std::string line = fmt::format("{},{},{},{},{},{:.2f},{},{},{}",
                                 UtcText(origin.wall0 + std::chrono::milliseconds(elapsed)),
                                 Seconds(elapsed), s.adc, s.adcRefStart, s.dac, s.dacVolts(),
                                 s.output() ? 1 : 0, s.sensorError() ? 1 : 0, s.window());
  for (const WindowBand& band : s.bands) {
    if (band.empty())
      line += ",,";
    else
      line += fmt::format(",{},{}", band.low, band.high);
  }
  return line;
}

bool CsvRecorder::Open(const std::filesystem::path& file, const CsvOrigin& origin) {
  Close();
  // Binary mode keeps the line break a single \n on Windows too.
  out_.open(file, std::ios::out | std::ios::trunc | std::ios::binary);
  if (!out_) {
    out_.close();
    return false;
  }
  file_ = file;
  origin_ = origin;
  lines_ = 0;
  out_ << CsvHeader() << '\n';
  out_.flush();
  return static_cast<bool>(out_);
}

bool CsvRecorder::Write(const ChartSample& sample) {
  if (!out_.is_open()) return false;
  out_ << CsvLine(sample, origin_) << '\n';
  out_.flush();
  // Checked after the flush, so a line that failed is not counted. The stream stays in its error
  // state, and later writes fail too until a successful Open.
  if (!out_) return false;
  ++lines_;
  return true;
}

void CsvRecorder::Close() {
  if (out_.is_open()) out_.close();
}

}  // namespace tq58
