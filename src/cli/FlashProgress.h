#pragma once
// The progress of a firmware update on a terminal, from the device library's events: while the
// blocks go out, a block's own lines (its label, the wait for its answer, "Block ok") are drawn
// as one bar redrawn in place; every other line is printed above it as it comes. Off a terminal
// every line is printed as it is.

#include <iosfwd>
#include <string>

#include "library/Events.h"
#include "locale/Gettext.h"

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

 private:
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
};

// The bar's line: "[#####...............]  12/232  Block ok".
std::string ProgressBarText(int position, int max, const std::string& status);

}  // namespace tq58
