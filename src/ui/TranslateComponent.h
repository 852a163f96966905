#pragma once
// The window's own texts through the message catalogue.

namespace tq58 {

class Form;

// Replaces every text of the form and its controls by its translation, once: captions,
// hints, edit texts, list items, dialog filters and default extensions.
void TranslateComponent(Form& form);

}  // namespace tq58
