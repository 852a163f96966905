#pragma once
// A window as data: the form control owns its controls, in creation order, each
// reachable by its name.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/Controls.h"
#include "tq58/SetupFields.h"

namespace tq58 {

class Form : public Control {
 public:
  Form(std::string name, int clientWidth, int clientHeight, std::string caption);

  const std::vector<std::unique_ptr<Control>>& controls() const { return controls_; }
  Control* Find(const std::string& name) const;

  // Shows the window without making it modal, and brings it to the front when it is open
  // already: the view hears of it even when the window was visible before.
  void Show();

 protected:
  template <typename T, typename... Args>
  T& add(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    controls_.push_back(std::move(c));
    return ref;
  }
  // An edit with its up-down right beside it.
  UpDown& addUpDown(const std::string& name, Control* parent, Rect editPlace, Edit& edit, int min,
                    int max, int position, bool follows);
  // The control of a setup field, with the field's range, first position and items.
  UpDown& addFieldUpDown(const SetupField& field, Control* parent, Edit& edit);
  ComboBox& addFieldList(const SetupField& field, Control* parent, Rect place, bool dropDownList);

 private:
  std::vector<std::unique_ptr<Control>> controls_;
};

}  // namespace tq58
