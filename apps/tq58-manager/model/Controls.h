#pragma once
// The window's controls as plain data. Operations change these objects; the Qt layer
// renders them and feeds user actions back in. Every property change runs the one
// observer hook, so a bound widget follows at once.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tq58 {

enum class Colour { Default, Window, BtnFace, Menu, Lime, Red, Yellow, Blue };

enum class ControlKind {
  Form,
  GroupBox,
  Label,
  Button,
  SpeedButton,
  Edit,
  UpDown,
  ComboBox,
  Memo,
  ProgressBar,
  Timer,
  FileDialog
};

struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
};

class Control {
 public:
  Control(ControlKind kind, std::string name, Control* parent, Rect place);
  virtual ~Control() = default;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  ControlKind kind() const { return kind_; }
  const std::string& name() const { return name_; }
  Control* parent() const { return parent_; }
  const Rect& place() const { return place_; }

  bool enabled() const { return enabled_; }
  void setEnabled(bool on);
  bool visible() const { return visible_; }
  void setVisible(bool on);
  // Held while an operation runs that refuses what the control would start: it looks and
  // acts disabled, and its own enabled state (which the operation may change meanwhile) shows
  // again once it is let go.
  bool held() const { return held_; }
  void setHeld(bool on);
  // Enabled, not held, and every enclosing control enabled, as the user experiences it.
  bool effectivelyEnabled() const;

  const std::string& caption() const { return caption_; }
  void setCaption(const std::string& text);
  const std::string& hint() const { return hint_; }
  void setHint(const std::string& text);
  Colour colour() const { return colour_; }
  void setColour(Colour c);

  // Font details that a few controls carry (the memo's typeface, the update label).
  std::string fontName;
  int fontPixels = 0;
  bool fontBold = false;
  Colour fontColour = Colour::Default;

  // The one observer hook; the Qt layer sets it.
  std::function<void(Control&)> onChanged;

 protected:
  void Changed();

 private:
  ControlKind kind_;
  std::string name_;
  Control* parent_;
  Rect place_;
  bool enabled_ = true;
  bool held_ = false;
  bool visible_ = true;
  std::string caption_;
  std::string hint_;
  Colour colour_ = Colour::Default;
};

class GroupBox : public Control {
 public:
  GroupBox(std::string name, Control* parent, Rect place, std::string caption);
};

class Label : public Control {
 public:
  Label(std::string name, Control* parent, Rect place, std::string caption);
};

class Button : public Control {
 public:
  Button(std::string name, Control* parent, Rect place, std::string caption);
  std::function<void()> onClick;
  void Click();  // as the user clicking it: only when it is usable

 protected:
  Button(ControlKind kind, std::string name, Control* parent, Rect place, std::string caption);
};

// A toggle button: each click flips it between down and up, then runs onClick.
class SpeedButton : public Button {
 public:
  SpeedButton(std::string name, Control* parent, Rect place, std::string caption);
  bool down() const { return down_; }
  void setDown(bool d);  // no click handler runs
  void Toggle();         // as the user clicking it

 private:
  bool down_ = false;
};

class Edit : public Control {
 public:
  Edit(std::string name, Control* parent, Rect place, std::string text);
  const std::string& text() const { return caption(); }
  void setText(const std::string& t) { setCaption(t); }
  bool readOnly = false;
  bool digitsOnly = false;
  // Typing by the user (the edit's text is already the typed one).
  std::function<void()> onUserText;
  std::function<void()> onDblClick;
  void UserTyped(const std::string& t);
  // The focus came to the edit: what the user types next begins a new entry.
  std::function<void()> onEnter;
  void UserEntered();

  // Set while the typed text is not taken (not a whole number within the up-down's range),
  // so that the window can show that the value in force is another than the one shown. The
  // note says what would be taken, e.g. "0..1023"; empty when the text is taken.
  bool rejected() const { return !rejection_.empty(); }
  const std::string& rejection() const { return rejection_; }
  void setRejection(const std::string& note);

 private:
  std::string rejection_;
};

// An up-down: a position clamped into [min, max]. An edit that "follows" always shows the
// position; otherwise the click handler writes its edit.
class UpDown : public Control {
 public:
  UpDown(std::string name, Control* parent, Rect place, Edit& edit, int min, int max,
         int position, bool follows);
  int min() const { return min_; }
  int max() const { return max_; }
  int position() const { return position_; }
  // Sets the position held as a signed 16-bit number, brought to the nearest bound.
  void setPosition(int value);
  Edit& edit() const { return edit_; }
  bool follows() const { return follows_; }
  // An arrow clicked by the user: step, then the click handler.
  void ClickArrow(bool up);
  // A text typed into the following edit becomes the position when it is a whole number
  // within the range. Any other text, the empty one included, puts the position back to the
  // one the entry began with, and marks the edit: a transfer never sends a value that was
  // only passed through while typing ("1500" over 1, 15 and 150 into 0..1023).
  void TakeEditText();
  // Ends the entry: the next typed text begins a new one from the position then.
  void EndEntry() { entryStart_.reset(); }
  std::function<void()> onClick;

 private:
  Edit& edit_;
  int min_, max_;
  int position_;
  bool follows_;
  // The position when the user began typing; set from the first typed text after a position
  // set by the program, an arrow click or the focus coming to the edit.
  std::optional<int> entryStart_;
};

class ComboBox : public Control {
 public:
  ComboBox(std::string name, Control* parent, Rect place, std::vector<std::string> items,
           bool dropDownList);
  const std::vector<std::string>& items() const { return items_; }
  void setItems(std::vector<std::string> items);
  void Clear();
  void Add(const std::string& item);
  // Takes out the item at index (an index outside the list takes out nothing). The selection
  // stays with the item it was on, or selects nothing when that item was the one taken out.
  void Remove(int index);
  int itemIndex() const { return itemIndex_; }
  // -1 or an index outside the list selects nothing.
  void setItemIndex(int index);
  std::string selectedText() const;
  bool dropDownList() const { return dropDownList_; }
  std::function<void()> onChange;
  void UserSelect(int index);

 private:
  std::vector<std::string> items_;
  int itemIndex_ = -1;
  bool dropDownList_;
};

// The log. It only ever grows at its end, for as long as the program runs, so appending
// reports just that: a view adds the new lines instead of comparing the whole text.
class Memo : public Control {
 public:
  Memo(std::string name, Control* parent, Rect place);
  const std::vector<std::string>& lines() const { return lines_; }
  // A text with line breaks becomes several lines.
  void Append(const std::string& text);
  void Clear();
  // Replaces everything, as the user editing the text.
  void SetText(const std::string& text);
  std::string Text() const;  // lines joined with line breaks
  // Counts the changes other than appending (Clear, SetText). A view that shows the first n
  // lines as of the same count is brought up to date by adding the lines from n on.
  std::uint64_t rewrites() const { return rewrites_; }
  std::function<void(const std::string&)> onLineAdded;  // e.g. the log file
  // Lines were added at the end. Without it, appending reports through onChanged.
  std::function<void()> onLinesAppended;
  std::function<void()> onKeyDown;
  std::function<void()> onDblClick;

 private:
  std::vector<std::string> lines_;
  std::uint64_t rewrites_ = 0;
};

class ProgressBar : public Control {
 public:
  ProgressBar(std::string name, Control* parent, Rect place, int min, int max);
  int min() const { return min_; }
  int max() const { return max_; }
  int position() const { return position_; }
  void setMax(int m);
  void setPosition(int p);
  Colour barColour() const { return barColour_; }
  void setBarColour(Colour c);

 private:
  int min_, max_, position_ = 0;
  Colour barColour_ = Colour::Default;
};

class Timer : public Control {
 public:
  Timer(std::string name, int intervalMs);
  int interval() const { return interval_; }
  std::function<void()> onTimer;

 private:
  int interval_;
};

class FileDialog : public Control {
 public:
  FileDialog(std::string name, std::string filter, std::string defaultExt, bool mustExist);
  std::string filter;
  std::string defaultExt;
  bool mustExist;
};

}  // namespace tq58
