// The preferences in the registry, under wine: what the window's Qt settings write there is what
// tq58ctl.exe reads, a value of another type counts as missing, texts keep their umlauts.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "session/Platform.h"
#include "session/Session.h"
#include "storage/windows/RegistryPreferences.h"

namespace tq58 {
namespace {

// A key of the test's own under HKEY_CURRENT_USER, removed with everything in it at the end.
class TestKey {
 public:
  TestKey() : path_("Software\\Varnelo\\TQ58-Test-" + std::to_string(std::random_device()())) {}
  ~TestKey() { RegDeleteTreeW(HKEY_CURRENT_USER, Wide().c_str()); }
  TestKey(const TestKey&) = delete;
  TestKey& operator=(const TestKey&) = delete;

  const std::string& path() const { return path_; }
  std::wstring Wide() const { return std::wstring(path_.begin(), path_.end()); }

  // A value as another program (Qt's settings, regedit) leaves it.
  void Set(const wchar_t* name, DWORD type, const void* data, DWORD size) const {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, Wide().c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  DWORD TypeOf(const wchar_t* name) const {
    DWORD type = REG_NONE;
    RegGetValueW(HKEY_CURRENT_USER, Wide().c_str(), name, RRF_RT_ANY, &type, nullptr, nullptr);
    return type;
  }

 private:
  std::string path_;
};

TEST(RegistryPreferencesTest, ValuesComeBackInANewStoreWithTheRegistryTypesTheWindowUses) {
  const TestKey key;
  {
    RegistryPreferences store(key.path());
    ASSERT_EQ(store.OpenFailure(), "");
    store.WriteInteger("ComPort", 305419896);
    store.WriteInteger("Startwert", -5);
    store.WriteString("edPfadID", "C:\\Prüfplatz\\IDs für Linie 4.json");
    store.WriteString("Leer", "");
    store.Flush();
  }
  EXPECT_EQ(key.TypeOf(L"ComPort"), static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(key.TypeOf(L"edPfadID"), static_cast<DWORD>(REG_SZ));

  const RegistryPreferences again(key.path());
  EXPECT_EQ(again.ReadInteger("ComPort"), 305419896);
  EXPECT_EQ(again.ReadInteger("Startwert"), -5);
  EXPECT_EQ(again.ReadString("edPfadID"), "C:\\Prüfplatz\\IDs für Linie 4.json");
  EXPECT_EQ(again.ReadString("Leer"), "");
  EXPECT_EQ(again.ReadInteger("Zielwert"), std::nullopt);
  EXPECT_EQ(again.ReadString("Zielwert"), std::nullopt);
}

TEST(RegistryPreferencesTest, AValueOfAnotherTypeCountsAsMissing) {
  const TestKey key;
  const wchar_t digits[] = L"7";
  key.Set(L"TextForNumber", REG_SZ, digits, sizeof digits);
  const DWORD dword = 3;
  key.Set(L"NumberForText", REG_DWORD, &dword, sizeof dword);
  const unsigned char bytes[] = {1, 0, 0, 0};
  key.Set(L"Binary", REG_BINARY, bytes, sizeof bytes);
  const std::uint64_t small = 42, large = 0x100000000ull;
  key.Set(L"SmallQword", REG_QWORD, &small, sizeof small);
  key.Set(L"LargeQword", REG_QWORD, &large, sizeof large);
  // A text stored without its terminating zero, as some programs write them.
  const wchar_t unterminated[] = {L'I', L'D', L'.', L't', L'x', L't'};
  key.Set(L"Unterminated", REG_SZ, unterminated, sizeof unterminated);

  const RegistryPreferences store(key.path());
  EXPECT_EQ(store.ReadInteger("TextForNumber"), std::nullopt);
  EXPECT_EQ(store.ReadString("NumberForText"), std::nullopt);
  EXPECT_EQ(store.ReadInteger("Binary"), std::nullopt);
  EXPECT_EQ(store.ReadString("Binary"), std::nullopt);
  EXPECT_EQ(store.ReadInteger("SmallQword"), 42);
  EXPECT_EQ(store.ReadInteger("LargeQword"), std::nullopt);
  EXPECT_EQ(store.ReadString("Unterminated"), "ID.txt");
}

// The window (Qt's settings on the same key) and tq58ctl.exe share the preferences; a simulated
// session reads those kept apart for simulated sessions, never the real one's.
TEST(RegistryPreferencesTest, ASimulatedSessionReadsTheSimulatedKeyOnly) {
  const std::wstring simulatedKey = L"Software\\Varnelo\\TQ58-Simulated";
  // What was stored there before the test is put back at its end.
  DWORD before = 0, size = sizeof before;
  const bool had = RegGetValueW(HKEY_CURRENT_USER, simulatedKey.c_str(), L"ComPort",
                                RRF_RT_REG_DWORD, nullptr, &before, &size) == ERROR_SUCCESS;
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, simulatedKey.c_str(), 0, nullptr, 0,
                            KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const DWORD port = 2;
  ASSERT_EQ(RegSetValueExW(key, L"ComPort", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&port),
                           sizeof port),
            ERROR_SUCCESS);

  SessionOptions options;
  options.simulate = true;
  options.fast = true;
  options.preferences = SessionOptions::Preferences::Platform;
  Session session(options);
  EXPECT_EQ(session.preferences().ReadInteger("ComPort"), 2);

  if (had)
    RegSetValueExW(key, L"ComPort", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&before),
                   sizeof before);
  else
    RegDeleteValueW(key, L"ComPort");
  RegCloseKey(key);
}

}  // namespace
}  // namespace tq58
