#pragma once
// The main window's own logic, free of any window toolkit: its start-up and close, the port
// search and selection, and which operation each control runs.

#include <string>

#include "state/App.h"

namespace tq58 {

// Binds every control's event to its operation (button clicks, arrows, timer, memo keys),
// the memory editor's included.
void WireMainForm(App& app);

// Everything that runs while the window is created, before it is shown, in this order: the
// language and the window's texts in it (FormCreate) first, so that every line logged on the
// way is in the window's language; then MainFormConstructed.
void CreateMainForm(App& app);
// The digits-only style of edID, the preferences, the image shown in the editor.
void MainFormConstructed(App& app);
// Translation set-up: English, and every text of the window looked up in it.
void FormCreate(App& app);
// Numeric edits, caption, port search, preferences reload.
void FormShow(App& app);
// Editor into the image, preferences saved, adapter closed.
void FormClose(App& app);

void SearchPorts(App& app);
void SelectPort(App& app);
void Memo1DblClick(App& app);

// "TQ58-Manager V1.32" and our suffix.
std::string MainCaption();

}  // namespace tq58
