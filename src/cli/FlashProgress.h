#pragma once
// The progress of a firmware update on a terminal: while the window would show its progress
// bar, the block-by-block lines (the block's label, the wait for its answer, "Block ok") are
// drawn as one bar redrawn in place; every other line is printed above it as it comes. Off a
// terminal every line is printed as it is.

#include <iosfwd>
#include <string>

#include "form/MainForm.h"
#include "locale/Gettext.h"

namespace tq58 {

class FlashProgress {
 public:
  // Takes over the log memo's line hook and the progress bar's observer hook of `form`;
  // recognises the block lines in the session's language (`catalogue`).
  FlashProgress(MainForm& form, const Catalogue& catalogue, std::ostream& out, bool terminal);
  // Ends a bar still drawn with a line break.
  ~FlashProgress();
  FlashProgress(const FlashProgress&) = delete;
  FlashProgress& operator=(const FlashProgress&) = delete;

 private:
  void Line(const std::string& line);
  void BarChanged();
  bool Routine(const std::string& line) const;
  void Draw();
  void Erase();

  MainForm& form_;
  const Catalogue& catalogue_;
  std::ostream& out_;
  bool terminal_;
  bool drawn_ = false;
  std::string status_;
};

// The bar's line: "[#####...............]  12/232  Block ok".
std::string ProgressBarText(int position, int max, const std::string& status);

}  // namespace tq58
