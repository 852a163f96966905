#pragma once
// The preferences in the platform's per-user settings: QSettings("Varnelo", "TQ58") in its
// native format (the registry key HKCU\Software\Varnelo\TQ58 on Windows, a config file
// elsewhere). Only Qt Core: the command line uses it too.

#include <QSettings>

#include "storage/PreferencesStore.h"

namespace tq58 {

class QtPreferences final : public PreferencesStore {
 public:
  // The technician's own preferences.
  static constexpr const char* Application = "TQ58";
  // Sessions against the simulated device keep theirs apart, so that a simulated port and
  // setup never reach a start with a real adapter.
  static constexpr const char* SimulatedApplication = "TQ58-Simulated";

  explicit QtPreferences(const char* application = Application);
  // A stored value of another type than the one asked for (a text where a number belongs, a
  // list, a byte array, a switch, a fraction, a number beyond 32 bits) counts as missing: it
  // takes no effect, and what the preferences do for a missing value applies.
  std::optional<std::int32_t> ReadInteger(const std::string& name) const override;
  std::optional<std::string> ReadString(const std::string& name) const override;
  void WriteInteger(const std::string& name, std::int32_t value) override;
  void WriteString(const std::string& name, const std::string& value) override;
  void Flush() override;

 private:
  QSettings settings_;
};

}  // namespace tq58
