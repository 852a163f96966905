#pragma once
// Whether the window can be shown at all: on Linux a display server must be named (X11 or
// Wayland) or a platform chosen that needs none. Asked before the QApplication is made, which
// otherwise aborts the program with no word on what is missing.

#include <functional>
#include <string>

#include "tq58/Gettext.h"

namespace tq58 {

// The value of an environment variable, or null when it is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

// False when no platform can be had for the window: on Linux without QT_QPA_PLATFORM neither
// DISPLAY nor WAYLAND_DISPLAY is set (and not empty); with QT_QPA_PLATFORM, when every
// platform it names is X11 without DISPLAY or Wayland without WAYLAND_DISPLAY. Elsewhere the
// platform always has its own screen.
bool DisplayAvailable(const EnvironmentLookup& environment);

// What the program says when there is none, in the catalogue's language.
std::string NoDisplayText(const Catalogue& catalogue);

// The exit status then, as for a command line that cannot be run.
inline constexpr int NoDisplayExitCode = 2;

}  // namespace tq58
