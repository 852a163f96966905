/*
 * Holds the state changes of the window's controls. Most setters compare first, store the value
 * and only then call Changed, so an observer reads the new state, and writing the same value back
 * starts no loop. Several methods that stand for a user's action first check whether the control
 * is usable, and then run a hook such as onClick or onUserText. An up-down and its following edit
 * work as a pair: typing runs through the edit's hooks into the up-down, and program changes flow
 * back as text.
 */
#include "model/Controls.h"

#include <algorithm>
#include <charconv>

namespace tq58 {

Control::Control(ControlKind kind, std::string name, Control* parent, Rect place)
    : kind_(kind), name_(std::move(name)), parent_(parent), place_(place) {}

void Control::Changed() {
  if (onChanged) onChanged(*this);
}

void Control::setEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  Changed();
}

void Control::setHeld(bool on) {
  if (held_ == on) return;
  held_ = on;
  Changed();
}

void Control::setVisible(bool on) {
  if (visible_ == on) return;
  visible_ = on;
  Changed();
}

// Walks from the control up to the root, whose parent is null, so a held or disabled group stops
// its children too. Visibility plays no part; callers that need it test it themselves.
bool Control::effectivelyEnabled() const {
  for (const Control* c = this; c; c = c->parent())
    if (!c->enabled() || c->held()) return false;
  return true;
}

void Control::setCaption(const std::string& text) {
  if (caption_ == text) return;
  caption_ = text;
  Changed();
}

void Control::setHint(const std::string& text) {
  if (hint_ == text) return;
  hint_ = text;
  Changed();
}

void Control::setColour(Colour c) {
  if (colour_ == c) return;
  colour_ = c;
  Changed();
}

GroupBox::GroupBox(std::string name, Control* parent, Rect place, std::string caption)
    : Control(ControlKind::GroupBox, std::move(name), parent, place) {
  setCaption(caption);
}

Label::Label(std::string name, Control* parent, Rect place, std::string caption)
    : Control(ControlKind::Label, std::move(name), parent, place) {
  setCaption(caption);
}

Button::Button(std::string name, Control* parent, Rect place, std::string caption)
    : Button(ControlKind::Button, std::move(name), parent, place, std::move(caption)) {}

Button::Button(ControlKind kind, std::string name, Control* parent, Rect place,
               std::string caption)
    : Control(kind, std::move(name), parent, place) {
  setCaption(caption);
}

// Looks only at the button's own visible flag, whereas enabling is followed up through the
// parents.
void Button::Click() {
  if (visible() && effectivelyEnabled() && onClick) onClick();
}

SpeedButton::SpeedButton(std::string name, Control* parent, Rect place, std::string caption)
    : Button(ControlKind::SpeedButton, std::move(name), parent, place, std::move(caption)) {}

void SpeedButton::setDown(bool d) {
  if (down_ == d) return;
  down_ = d;
  Changed();
}

// Flips the state before onClick runs, so the handler reads the new one from down(). Click is
// inherited and not virtual: on this button it runs the handler without flipping.
void SpeedButton::Toggle() {
  if (!visible() || !effectivelyEnabled()) return;
  setDown(!down_);
  if (onClick) onClick();
}

Edit::Edit(std::string name, Control* parent, Rect place, std::string text)
    : Control(ControlKind::Edit, std::move(name), parent, place) {
  setCaption(text);
}

// Stores the text first because handlers read it from the edit, as TakeEditText does. Program
// writes use setText, which runs no onUserText and works on a read-only edit too.
void Edit::UserTyped(const std::string& t) {
  if (readOnly) return;
  setText(t);
  if (onUserText) onUserText();
}

void Edit::UserEntered() {
  if (onEnter) onEnter();
}

void Edit::setRejection(const std::string& note) {
  if (rejection_ == note) return;
  rejection_ = note;
  Changed();
}

namespace {

// The position as the edit shows it: plain digits, never grouped. A German system groups
// thousands with '.', which beside the device's decimal points ("5.00V") would make "1.500"
// read as one and a half; plain digits read the same on every system, and what the user
// types back needs no separator to be understood.
std::string PositionText(int v) {
  return std::to_string(v);
}

}  // namespace

// The clamp needs min <= max. A following up-down takes over the edit's onUserText and onEnter;
// both closures hold this object, so it must live as long as the edit can call them.
UpDown::UpDown(std::string name, Control* parent, Rect place, Edit& edit, int min, int max,
               int position, bool follows)
    : Control(ControlKind::UpDown, std::move(name), parent, place),
      edit_(edit),
      min_(min),
      max_(max),
      position_(std::clamp(position, min, max)),
      follows_(follows) {
  if (!follows_) return;
  edit_.setText(PositionText(position_));
  edit_.onUserText = [this] { TakeEditText(); };
  edit_.onEnter = [this] { EndEntry(); };
}

// In a range of 0..1023, 1024 becomes 1023, while 40000 (0x9C40) is read as -25536 and becomes 0.
void UpDown::setPosition(int value) {
  // The control holds a signed 16-bit position: 0x8000..0xFFFF arrive as negative numbers.
  const auto v16 = static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFF));
  const int v = std::clamp(static_cast<int>(v16), min_, max_);
  EndEntry();
  // The text is rewritten even when the position stays the same: after a refused "abc" the
  // position may already equal v while the edit still shows "abc".
  if (follows_) {
    edit_.setText(PositionText(v));
    edit_.setRejection({});
  }
  if (v == position_) return;
  position_ = v;
  Changed();
}

// At a bound the step is clamped away and the position stays, yet onClick still runs.
void UpDown::ClickArrow(bool up) {
  if (!visible() || !effectivelyEnabled()) return;
  setPosition(position_ + (up ? 1 : -1));
  if (onClick) onClick();
}

void UpDown::TakeEditText() {
  // The start is kept for the whole entry and does not move with each taken text. From position 7
  // in 0..1023, typing 1500 gives 1, 15, 150 and then 7 again.
  if (!entryStart_) entryStart_ = position_;
  const std::string& text = edit_.text();
  int v = 0;
  const char* first = text.data();
  const char* last = first + text.size();
  const auto [ptr, ec] = std::from_chars(first, last, v);
  // The ptr check refuses trailing characters, as in "12a"; ec catches text without leading digits
  // and numbers too large for int. A leading blank or plus sign is refused as well.
  const bool taken = !text.empty() && ec == std::errc() && ptr == last && v >= min_ && v <= max_;
  if (!taken) v = *entryStart_;
  edit_.setRejection(taken ? std::string() : std::to_string(min_) + ".." + std::to_string(max_));
  if (v == position_) return;
  position_ = v;
  Changed();
}

ComboBox::ComboBox(std::string name, Control* parent, Rect place, std::vector<std::string> items,
                   bool dropDownList)
    : Control(ControlKind::ComboBox, std::move(name), parent, place),
      items_(std::move(items)),
      dropDownList_(dropDownList) {}

void ComboBox::setItems(std::vector<std::string> items) {
  items_ = std::move(items);
  // The old index could mean another item or lie past the end of the new list.
  itemIndex_ = -1;
  Changed();
}

void ComboBox::Clear() { setItems({}); }

void ComboBox::Add(const std::string& item) {
  items_.push_back(item);
  Changed();
}

void ComboBox::Remove(int index) {
  if (index < 0 || index >= static_cast<int>(items_.size())) return;
  items_.erase(items_.begin() + index);
  // With item 2 selected, taking out item 0 moves the index to 1, where the same item now stands.
  if (itemIndex_ == index)
    itemIndex_ = -1;
  else if (itemIndex_ > index)
    --itemIndex_;
  Changed();
}

void ComboBox::setItemIndex(int index) {
  if (index < 0 || index >= static_cast<int>(items_.size())) index = -1;
  if (index == itemIndex_) return;
  itemIndex_ = index;
  Changed();
}

// No upper check is needed: setItems, Remove and setItemIndex keep the index at -1 or inside the
// list.
std::string ComboBox::selectedText() const {
  return itemIndex_ < 0 ? std::string() : items_[static_cast<std::size_t>(itemIndex_)];
}

void ComboBox::UserSelect(int index) {
  if (!effectivelyEnabled()) return;
  setItemIndex(index);
  if (onChange) onChange();
}

Memo::Memo(std::string name, Control* parent, Rect place)
    : Control(ControlKind::Memo, std::move(name), parent, place) {}

// Drops one carriage return at a line's end, so "a\r\nb\n" adds "a" and "b". An empty text adds
// one empty line.
void Memo::Append(const std::string& text) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t nl = text.find('\n', start);
    std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines_.push_back(line);
    if (onLineAdded) onLineAdded(line);
    if (nl == std::string::npos) break;
    start = nl + 1;
    // A trailing line break ends the last line; it does not open an empty one.
    if (start == text.size()) break;
  }
  // Runs once per call, after the lines are in, while onLineAdded ran for each. rewrites_ stays
  // untouched, which tells a view that its earlier lines still hold.
  if (onLinesAppended)
    onLinesAppended();
  else
    Changed();
}

void Memo::Clear() {
  if (lines_.empty()) return;
  lines_.clear();
  ++rewrites_;
  Changed();
}

// "a\n\nb" gives three lines, "a\n" gives one and an empty text none. onLineAdded does not run
// here.
void Memo::SetText(const std::string& text) {
  lines_.clear();
  ++rewrites_;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t nl = text.find('\n', start);
    if (nl == std::string::npos) {
      if (start < text.size()) lines_.push_back(text.substr(start));
      break;
    }
    lines_.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  Changed();
}

std::string Memo::Text() const {
  std::string out;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (i) out += '\n';
    out += lines_[i];
  }
  return out;
}

ProgressBar::ProgressBar(std::string name, Control* parent, Rect place, int min, int max)
    : Control(ControlKind::ProgressBar, std::move(name), parent, place), min_(min), max_(max) {}

// The position meets the new bound only in setPosition, so set the maximum first and the position
// after it.
void ProgressBar::setMax(int m) {
  if (m == max_) return;
  max_ = m;
  Changed();
}

void ProgressBar::setPosition(int p) {
  p = std::clamp(p, min_, max_);
  if (p == position_) return;
  position_ = p;
  Changed();
}

void ProgressBar::setBarColour(Colour c) {
  if (c == barColour_) return;
  barColour_ = c;
  Changed();
}

Timer::Timer(std::string name, int intervalMs)
    : Control(ControlKind::Timer, std::move(name), nullptr, {}), interval_(intervalMs) {
  setEnabled(false);
}

FileDialog::FileDialog(std::string name, std::string filt, std::string ext, bool exist)
    : Control(ControlKind::FileDialog, std::move(name), nullptr, {}),
      filter(std::move(filt)),
      defaultExt(std::move(ext)),
      mustExist(exist) {}

}  // namespace tq58
