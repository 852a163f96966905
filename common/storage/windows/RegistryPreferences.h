#pragma once
// The preferences in the Windows registry: one key under HKEY_CURRENT_USER, the same one the
// window's Qt settings use ("Software\Varnelo\TQ58"), so that the window and tq58ctl.exe share
// them. Integers are DWORD values, texts REG_SZ (UTF-16 in the registry, UTF-8 here).

#include <memory>
#include <string>

#include "storage/PreferencesStore.h"

namespace tq58 {

// The key of the technician's own preferences, and that of sessions against the simulated
// device, which keep theirs apart so that a simulated port and setup never reach a start with a
// real adapter.
inline constexpr const char* PreferencesKey = "Software\\Varnelo\\TQ58";
inline constexpr const char* SimulatedPreferencesKey = "Software\\Varnelo\\TQ58-Simulated";

class RegistryPreferences final : public PreferencesStore {
 public:
  // The key under HKEY_CURRENT_USER, created when it is missing. When it can be neither opened
  // nor created, every value reads as missing and writes are lost (as a settings file that
  // cannot be written); OpenFailure() says why.
  explicit RegistryPreferences(const std::string& key = PreferencesKey);
  ~RegistryPreferences() override;
  RegistryPreferences(const RegistryPreferences&) = delete;
  RegistryPreferences& operator=(const RegistryPreferences&) = delete;

  // A value of another type than the one asked for counts as missing: a text where a number
  // belongs, a number where a text belongs, binary data, a 64-bit number beyond 32 bits.
  // A DWORD is read as the signed number it was written as.
  std::optional<std::int32_t> ReadInteger(const std::string& name) const override;
  std::optional<std::string> ReadString(const std::string& name) const override;
  void WriteInteger(const std::string& name, std::int32_t value) override;
  void WriteString(const std::string& name, const std::string& value) override;
  void Flush() override;

  // Empty when the key is open; otherwise the system's reason.
  const std::string& OpenFailure() const { return openFailure_; }

 private:
  struct Key;
  std::unique_ptr<Key> key_;
  std::string openFailure_;
};

}  // namespace tq58
