#pragma once
// The per-user store behind the preferences: named 32-bit integers and strings under one
// key. The program uses the platform's settings; tests use the in-memory one.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace tq58 {

class PreferencesStore {
 public:
  virtual ~PreferencesStore() = default;
  virtual std::optional<std::int32_t> ReadInteger(const std::string& name) const = 0;
  virtual std::optional<std::string> ReadString(const std::string& name) const = 0;
  virtual void WriteInteger(const std::string& name, std::int32_t value) = 0;
  virtual void WriteString(const std::string& name, const std::string& value) = 0;
  // Makes what was written durable.
  virtual void Flush() {}
};

class MemoryPreferences final : public PreferencesStore {
 public:
  std::optional<std::int32_t> ReadInteger(const std::string& name) const override {
    auto it = integers.find(name);
    return it == integers.end() ? std::nullopt : std::optional<std::int32_t>(it->second);
  }
  std::optional<std::string> ReadString(const std::string& name) const override {
    auto it = strings.find(name);
    return it == strings.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  void WriteInteger(const std::string& name, std::int32_t value) override {
    integers[name] = value;
  }
  void WriteString(const std::string& name, const std::string& value) override {
    strings[name] = value;
  }

  std::map<std::string, std::int32_t> integers;
  std::map<std::string, std::string> strings;
};

}  // namespace tq58
