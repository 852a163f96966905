/*
 * Turns the events of a running update into terminal output with one bar kept below the log. The
 * first update progress event sets blocks_; from then on routine block lines become the bar's
 * status, and other lines go through Print, which erases the bar, writes the line and redraws it.
 * drawn_ records whether a bar is on the current line. Each event also compares the Ctrl-C count
 * with the presses already answered.
 */
#include "tq58ctl/FlashProgress.h"

#include <ostream>

#include "tq58ctl/Interrupt.h"
#include "tq58/Firmware.h"
#include "tq58/Format.h"

namespace tq58 {

namespace {
constexpr int BarWidth = 32;
// Back to the line's start and the rest of the line erased.
constexpr const char* EraseLine = "\r\x1b[K";

// A block's own lines: its label, the wait for its answer and the good answer.
bool Routine(const LogLine& line) {
  // Compared before Render, so the match does not depend on the session's language.
  return line.translated &&
         (line.text == "Block %d von %d" || line.text == "Warte auf Blockprogrammierung:" ||
          line.text == "Block ok");
}
}  // namespace

std::string ProgressBarText(int position, int max, const std::string& status) {
  // Integer division rounds down: 12 of 232 gives 12 * 32 / 232 = 1, one '#' and 31 dots. A max of
  // 0 gives a full bar. position must lie within 0 to max, or a repeat count turns negative before
  // its cast to size_t.
  const int filled = max > 0 ? position * BarWidth / max : BarWidth;
  std::string text = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                     std::string(static_cast<std::size_t>(BarWidth - filled), '.') + "]  " +
                     std::to_string(position) + "/" + std::to_string(max);
  if (!status.empty()) text += "  " + status;
  return text;
}

FlashProgress::FlashProgress(const Catalogue& catalogue, std::ostream& out, bool terminal)
    : catalogue_(catalogue), out_(out), terminal_(terminal) {}

FlashProgress::~FlashProgress() {
  if (drawn_) out_ << '\n' << std::flush;
}

void FlashProgress::AnswerInterrupts(bool on) {
  answering_ = on;
  // Presses that came before the switch count as answered.
  answered_ = InterruptCount();
}

void FlashProgress::AnswerInterrupt() {
  if (!answering_) return;
  const unsigned presses = InterruptCount();
  // Only the count is compared, so three presses between two events get one answer.
  if (presses == answered_) return;
  answered_ = presses;
  std::string text = catalogue_.Lookup(
      "Strg+C: Das Update wird NICHT unterbrochen, ein unterbrochenes Update hinterlässt ein "
      "Gerät, das nicht mehr funktioniert.");
  if (blocks_)
    text += " " + Format(catalogue_.Lookup("Noch %d von %d Blöcken."),
                         {static_cast<long long>(max_ - position_), static_cast<long long>(max_)});
  Print(text);
}

void FlashProgress::OnLog(const LogLine& line) {
  AnswerInterrupt();
  const std::string text = Render(line, catalogue_);
  if (terminal_ && blocks_ && Routine(line)) {
    status_ = text;
    Draw();
    return;
  }
  Print(text);
}

void FlashProgress::OnTrace(const std::string& line) {
  AnswerInterrupt();
  Print(line);
}

void FlashProgress::OnProgress(Operation operation, int done, int total) {
  if (operation != Operation::Update) return;
  blocks_ = true;
  position_ = done;
  max_ = total;
  if (terminal_) Draw();
  // Comes after the new position is stored, so the blocks still to go are current.
  AnswerInterrupt();
}

void FlashProgress::OnProgrammed(const BootloaderRun& run) {
  AnswerInterrupt();
  // A run that stopped leaves its bar standing at the block where it stopped.
  if (!run.ranToItsEnd()) return;
  // Cleared before later lines are printed, or Print would draw the finished bar again.
  blocks_ = false;
  Erase();
}

void FlashProgress::Print(const std::string& line) {
  Erase();
  out_ << line << '\n';
  if (terminal_ && blocks_) Draw();
  out_ << std::flush;
}

void FlashProgress::Draw() {
  out_ << EraseLine << ProgressBarText(position_, max_, status_) << std::flush;
  drawn_ = true;
}

void FlashProgress::Erase() {
  // Draw runs only on a terminal, so elsewhere no escape sequence is written.
  if (!drawn_) return;
  out_ << EraseLine;
  drawn_ = false;
}

}  // namespace tq58
