/*
 * Looks up a form's controls by name and builds up-downs and lists, from setup fields or from
 * given values. The new controls go through add, which makes the form their owner.
 */
#include "model/Form.h"

namespace tq58 {

Form::Form(std::string name, int clientWidth, int clientHeight, std::string caption)
    : Control(ControlKind::Form, std::move(name), nullptr, {0, 0, clientWidth, clientHeight}) {
  setCaption(caption);
}

// The first match in creation order wins; the form itself is tried last, and an unknown name gives
// null.
Control* Form::Find(const std::string& name) const {
  for (const auto& c : controls_)
    if (c->name() == name) return c.get();
  return name == this->name() ? const_cast<Form*>(this) : nullptr;
}

void Form::Show() {
  // setVisible(true) would stay silent on a visible form, so Changed is called directly.
  if (visible())
    Changed();
  else
    setVisible(true);
}

UpDown& Form::addUpDown(const std::string& name, Control* parent, Rect editPlace, Edit& edit,
                        int min, int max, int position, bool follows) {
  // An edit at left 10 and 48 wide puts the arrows at left 58.
  const Rect place{editPlace.left + editPlace.width, editPlace.top, 17, editPlace.height};
  return add<UpDown>(name, parent, place, edit, min, max, position, follows);
}

UpDown& Form::addFieldUpDown(const SetupField& field, Control* parent, Edit& edit) {
  return addUpDown(field.control, parent, edit.place(), edit, field.min, field.max, field.initial,
                   field.edit == SetupField::Edit::Follows);
}

ComboBox& Form::addFieldList(const SetupField& field, Control* parent, Rect place,
                             bool dropDownList) {
  ComboBox& list = add<ComboBox>(field.control, parent, place,
                                 std::vector<std::string>(field.items.begin(), field.items.end()),
                                 dropDownList);
  // A negative first position leaves nothing selected.
  if (field.initial >= 0) list.setItemIndex(field.initial);
  return list;
}

}  // namespace tq58
