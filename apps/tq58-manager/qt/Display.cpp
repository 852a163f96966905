/*
 * Decides from environment variables, read through the caller's lookup, whether a window can be
 * shown, and supplies the message for when it cannot. On Linux one usable platform entry is
 * enough; elsewhere the answer is always yes.
 */
#include "qt/Display.h"

#include <string_view>

namespace tq58 {

#if defined(__linux__)
namespace {

bool IsSet(const EnvironmentLookup& environment, const char* name) {
  const char* value = environment(name);
  return value != nullptr && *value != '\0';
}

// One entry of QT_QPA_PLATFORM ("xcb", "wayland-egl", "offscreen:size=800x600", ...).
bool PlatformCanBeHad(std::string_view entry, const EnvironmentLookup& environment) {
  // Cuts off the platform's parameters: "offscreen:size=800x600" becomes "offscreen". An empty
  // entry, as in "xcb;;", counts as unusable.
  const std::string_view name = entry.substr(0, entry.find(':'));
  if (name.empty()) return false;
  if (name == "xcb") return IsSet(environment, "DISPLAY");
  if (name.substr(0, 7) == "wayland") return IsSet(environment, "WAYLAND_DISPLAY");
  return true;  // offscreen, minimal, vnc, eglfs, linuxfb ...: no display server to reach
}

}  // namespace
#endif

bool DisplayAvailable(const EnvironmentLookup& environment) {
#if defined(__linux__)
  const char* chosen = environment("QT_QPA_PLATFORM");
  if (chosen == nullptr || *chosen == '\0')
    return IsSet(environment, "DISPLAY") || IsSet(environment, "WAYLAND_DISPLAY");
  // A list tried in turn, separated by semicolons.
  std::string_view rest = chosen;
  // With "wayland;offscreen" and no WAYLAND_DISPLAY, the first entry fails, the rest becomes
  // "offscreen" and the result is true. The last entry has no semicolon, and substr then takes all
  // of it.
  while (true) {
    const std::size_t end = rest.find(';');
    if (PlatformCanBeHad(rest.substr(0, end), environment)) return true;
    if (end == std::string_view::npos) return false;
    rest.remove_prefix(end + 1);
  }
#else
  (void)environment;
  return true;
#endif
}

std::string NoDisplayText(const Catalogue& catalogue) {
  // The German text is itself the lookup key, so a change to it has to be made in the catalogues
  // too.
  return catalogue.Lookup(
      "tq58-manager: keine Anzeige gefunden (weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt).\n"
      "Starten Sie das Programm in einer grafischen Sitzung (oder über ssh -X); ohne Bildschirm "
      "läuft es mit QT_QPA_PLATFORM=offscreen, und tq58ctl arbeitet ganz ohne Fenster.");
}

}  // namespace tq58
