#pragma once
// The progress of a firmware update on a terminal, from the device library's events: while the
// blocks go out, a block's own lines (its label, the wait for its answer, "Block ok") are drawn
// as one bar redrawn in place; every other line is printed above it as it comes. Off a terminal
// every line is printed as it is.
//
// Ctrl-C does not stop an update (a device whose update was broken off no longer works).
// While the progress answers it (AnswerInterrupts, under an InterruptScope), each press is
// answered at the update's next event, a line that says so with the blocks still to go.

#include <iosfwd>
#include <string>

#include "tq58/Events.h"
#include "tq58/Gettext.h"

namespace tq58 {

class FlashProgress final : public DeviceObserver {
 public:
  // Prints the device's log lines in the session's language (`catalogue`).
  FlashProgress(const Catalogue& catalogue, std::ostream& out, bool terminal);
  // Ends a bar still drawn with a line break.
  ~FlashProgress() override;
  FlashProgress(const FlashProgress&) = delete;
  FlashProgress& operator=(const FlashProgress&) = delete;

  void OnLog(const LogLine& line) override;
  void OnTrace(const std::string& line) override;
  void OnProgress(Operation operation, int done, int total) override;
  void OnProgrammed(const BootloaderRun& run) override;

  // From now on (true) or no longer (false), each Ctrl-C is answered.
  void AnswerInterrupts(bool on);

 private:
  void AnswerInterrupt();
  void Print(const std::string& line);
  void Draw();
  void Erase();

  const Catalogue& catalogue_;
  std::ostream& out_;
  bool terminal_;
  // The blocks are going out: the bar stands.
  bool blocks_ = false;
  int position_ = 0;
  int max_ = 0;
  bool drawn_ = false;
  std::string status_;
  bool answering_ = false;
  unsigned answered_ = 0;  // the Ctrl-C presses answered
};

// The bar's line: "[#####...............]  12/232  Block ok".
std::string ProgressBarText(int position, int max, const std::string& status);

}  // namespace tq58
