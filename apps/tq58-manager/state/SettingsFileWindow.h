#pragma once
// The window's Laden and Speichern: a settings file into the editor, and the editor into one.
// Loading fills only the device image and the editor; the device gets the setup through the
// transfer.

#include <string>

#include "state/App.h"
#include "tq58/Outcome.h"
#include "storage/SettingsFile.h"

namespace tq58 {

// What a save writes: the shown hardware ID, this program's version, the setup block of the
// device image and the comment.
SettingsFile CurrentSettings(const App& app);
// A loaded file into the window: hardware ID, setup block, comment, the version line, and
// the editor shows the setup block.
void ApplySettingsFile(App& app, const SettingsFile& file);

// Loads the file into the window. A file that cannot be read or is no settings file (not
// text, no section "settings") changes nothing: the editor, the image and the labels stay as
// they are, and the outcome (and fault, when given) says why.
Outcome LoadSettingsFile(App& app, const std::string& path, SettingsFileFault* fault = nullptr);
// Saves CurrentSettings into the file, replacing it as a whole. A failure is not logged; the
// file stays as it was.
Outcome SaveSettingsFile(App& app, const std::string& path);
// The two buttons: a file that cannot be loaded (or is no settings file) or saved is a log
// line with the reason and the exclamation beep.
void bbLoadClick(App& app);
// The editor goes into the device image first, also when the user then cancels the dialog.
void bbSaveClick(App& app);

}  // namespace tq58
