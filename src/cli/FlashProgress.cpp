#include "cli/FlashProgress.h"

#include <ostream>

#include "locale/Format.h"
#include "locale/Gettext.h"

namespace tq58 {

namespace {
constexpr int BarWidth = 32;
// Back to the line's start and the rest of the line erased.
constexpr const char* EraseLine = "\r\x1b[K";
}  // namespace

std::string ProgressBarText(int position, int max, const std::string& status) {
  const int filled = max > 0 ? position * BarWidth / max : BarWidth;
  std::string text = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                     std::string(static_cast<std::size_t>(BarWidth - filled), '.') + "]  " +
                     std::to_string(position) + "/" + std::to_string(max);
  if (!status.empty()) text += "  " + status;
  return text;
}

FlashProgress::FlashProgress(MainForm& form, const Catalogue& catalogue, std::ostream& out,
                             bool terminal)
    : form_(form), catalogue_(catalogue), out_(out), terminal_(terminal) {
  form_.Memo1.onLineAdded = [this](const std::string& line) { Line(line); };
  if (terminal_) form_.pbAktiv.onChanged = [this](Control&) { BarChanged(); };
}

FlashProgress::~FlashProgress() {
  form_.pbAktiv.onChanged = nullptr;
  form_.Memo1.onLineAdded = nullptr;
  if (drawn_) out_ << '\n' << std::flush;
}

// A block's own lines: its label (the bar stands at the block), the wait for its answer and
// the good answer. The window clears them once the blocks are through.
bool FlashProgress::Routine(const std::string& line) const {
  const ProgressBar& bar = form_.pbAktiv;
  const auto _ = [this](std::string_view text) { return catalogue_.Lookup(text); };
  return line == _("Warte auf Blockprogrammierung:") || line == _("Block ok") ||
         line == Format(_("Block %d von %d"), {static_cast<long long>(bar.position()),
                                               static_cast<long long>(bar.max())});
}

void FlashProgress::Line(const std::string& line) {
  if (terminal_ && form_.pbAktiv.visible() && Routine(line)) {
    status_ = line;
    Draw();
    return;
  }
  Erase();
  out_ << line << '\n';
  if (terminal_ && form_.pbAktiv.visible()) Draw();
  out_ << std::flush;
}

void FlashProgress::BarChanged() {
  if (form_.pbAktiv.visible())
    Draw();
  else
    Erase();
}

void FlashProgress::Draw() {
  out_ << EraseLine << ProgressBarText(form_.pbAktiv.position(), form_.pbAktiv.max(), status_)
       << std::flush;
  drawn_ = true;
}

void FlashProgress::Erase() {
  if (!drawn_) return;
  out_ << EraseLine;
  drawn_ = false;
}

}  // namespace tq58
