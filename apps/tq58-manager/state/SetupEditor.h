#pragma once
// The bridge between the device image and the setup editor's controls, field by field as the
// setup field table lists them, and the click handlers that write the up-downs' texts in the
// units of their settings.

#include <string>

#include "state/App.h"
#include "tq58/SetupFields.h"

namespace tq58 {

// The image into the controls; a corrected switch-on minimum is said in the log unless the
// read-out that brought it said so already.
void SetFormA(App& app, bool logCorrections = true);
// The controls into the image.
void set_var(App& app);

void udMinTimeClick(App& app);
void udOnClick(App& app);
void udWTminClick(App& app);
void udRefTimeClick(App& app);
void udRefKorrTimeClick(App& app);
void udStartwertClick(App& app);

}  // namespace tq58
