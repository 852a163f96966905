#include "state/TranslateComponent.h"

#include "model/Form.h"
#include "tq58/Gettext.h"

namespace tq58 {

namespace {

void TranslateControl(Control& c, const Catalogue& catalogue) {
  const auto _ = [&catalogue](const std::string& text) { return catalogue.Lookup(text); };
  if (!c.caption().empty()) c.setCaption(_(c.caption()));
  if (!c.hint().empty()) c.setHint(_(c.hint()));
  if (auto* combo = dynamic_cast<ComboBox*>(&c)) {
    std::vector<std::string> items;
    for (const std::string& item : combo->items()) items.push_back(_(item));
    const int index = combo->itemIndex();
    combo->setItems(std::move(items));
    combo->setItemIndex(index);
  }
  if (auto* dialog = dynamic_cast<FileDialog*>(&c)) {
    dialog->filter = _(dialog->filter);
    if (!dialog->defaultExt.empty()) dialog->defaultExt = _(dialog->defaultExt);
  }
}

}  // namespace

void TranslateComponent(Form& form, const Catalogue& catalogue) {
  TranslateControl(form, catalogue);
  for (const auto& c : form.controls()) TranslateControl(*c, catalogue);
}

}  // namespace tq58
