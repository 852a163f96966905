#pragma once
// The window's own texts through the message catalogue.

namespace tq58 {

class Catalogue;
class Form;

// Replaces every text of the form and its controls by its translation, once: captions,
// hints, edit texts, list items, dialog filters and default extensions. The fonts are not
// texts; the log's lines are the program's and stay as they were written.
void TranslateComponent(Form& form, const Catalogue& catalogue);

}  // namespace tq58
