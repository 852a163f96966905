#pragma once
// The bridge between the device image and the setup editor's controls, and the texts the
// up-down handlers write in the units of their settings.

#include <string>

#include "app/App.h"

namespace tq58 {

// The image into the controls.
void SetFormA(App& app);
// The controls into the image.
void set_var(App& app);

// Display texts for an up-down position p.
std::string MinTimeText(int p);     // "Keine Mindestzeit", "5ms"...
std::string PulseWidthText(int p);  // "4.6us"...
std::string WTminText(int p);       // "0ms"...
std::string RefTimeText(int p);     // "0.05s"...
std::string RefKorrTimeText(int p); // "1s"...

void udMinTimeClick(App& app);
void udOnClick(App& app);
void udWTminClick(App& app);
void udRefTimeClick(App& app);
void udRefKorrTimeClick(App& app);
void udStartwertClick(App& app);

}  // namespace tq58
