/*
 * Keeps one registry key open for the object's lifetime and reads and writes its values through
 * that handle. The constructor opens it and the destructor closes it; in between, a null handle is
 * the shared sign that opening failed, and every read, write and flush tests it first. Names and
 * texts are converted between UTF-8 and UTF-16 at each call. Reads report failure as nullopt,
 * while the results of writes are dropped.
 */
#include "storage/windows/RegistryPreferences.h"

#include <windows.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "tq58/WideText.h"

namespace tq58 {

namespace {

std::string SystemReason(LSTATUS status) {
  wchar_t* message = nullptr;
  // The system allocates the buffer, so the pointer's own address is passed, cast to the type the
  // parameter has. Ignoring inserts matters because some system messages hold placeholders such as
  // %1, for which no arguments are given here.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(status), 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::string reason =
      message ? Utf8FromWide(std::wstring_view(message, length)) : std::string();
  LocalFree(message);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' '))
    reason.pop_back();
  // With no message text, status 5 becomes "error 5", so a failure never gives an empty reason.
  return reason.empty() ? "error " + std::to_string(status) : reason;
}

}  // namespace

struct RegistryPreferences::Key {
  HKEY handle = nullptr;
};

RegistryPreferences::RegistryPreferences(const std::string& key) : key_(std::make_unique<Key>()) {
  const LSTATUS status =
      RegCreateKeyExW(HKEY_CURRENT_USER, WideFromUtf8(key).c_str(), 0, nullptr,
                      REG_OPTION_NON_VOLATILE, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr,
                      &key_->handle, nullptr);
  if (status != ERROR_SUCCESS) {
    key_->handle = nullptr;
    openFailure_ = "cannot open HKEY_CURRENT_USER\\" + key + ": " + SystemReason(status);
  }
}

RegistryPreferences::~RegistryPreferences() {
  if (key_->handle) RegCloseKey(key_->handle);
}

std::optional<std::int32_t> RegistryPreferences::ReadInteger(const std::string& name) const {
  if (!key_->handle) return std::nullopt;
  DWORD type = 0;
  // Starting at zero keeps the upper half clear when a DWORD fills just the lower four bytes.
  // Longer data does not fit, the query fails and the value counts as missing.
  std::uint64_t value = 0;  // room for a QWORD
  DWORD size = sizeof value;
  if (RegQueryValueExW(key_->handle, WideFromUtf8(name).c_str(), nullptr, &type,
                       reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS)
    return std::nullopt;
  // The bits are kept: 0xFFFFFFFF comes back as -1.
  if (type == REG_DWORD && size == sizeof(DWORD))
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
  // A 64-bit number (as Qt stores a number beyond int): only when it fits.
  if (type == REG_QWORD && size == sizeof value) {
    const auto number = static_cast<std::int64_t>(value);
    if (number < std::numeric_limits<std::int32_t>::min() ||
        number > std::numeric_limits<std::int32_t>::max())
      return std::nullopt;
    return static_cast<std::int32_t>(number);
  }
  return std::nullopt;
}

std::optional<std::string> RegistryPreferences::ReadString(const std::string& name) const {
  if (!key_->handle) return std::nullopt;
  const std::wstring wideName = WideFromUtf8(name);
  // The size may change between the two calls when another program writes the value.
  for (int attempt = 0; attempt < 3; ++attempt) {
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key_->handle, wideName.c_str(), nullptr, &type, nullptr, &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
      return std::nullopt;
    // One element more than the reported size: 6 bytes give 3 + 1 characters, which also covers an
    // odd byte count.
    std::vector<wchar_t> text(size / sizeof(wchar_t) + 1, L'\0');
    DWORD got = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    const LSTATUS status = RegQueryValueExW(key_->handle, wideName.c_str(), nullptr, &type,
                                            reinterpret_cast<BYTE*>(text.data()), &got);
    if (status == ERROR_MORE_DATA) continue;
    if (status != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
    // A stored text need not end with its zero, and may hold one before its end.
    std::size_t length = got / sizeof(wchar_t);
    // Shortening length also ends the loop: with a zero at index 2, length becomes 2.
    for (std::size_t i = 0; i < length; ++i)
      if (text[i] == L'\0') length = i;
    return Utf8FromWide(std::wstring_view(text.data(), length));
  }
  // Reached when the text outgrew the buffer on all three attempts.
  return std::nullopt;
}

void RegistryPreferences::WriteInteger(const std::string& name, std::int32_t value) {
  if (!key_->handle) return;
  const auto dword = static_cast<DWORD>(static_cast<std::uint32_t>(value));
  RegSetValueExW(key_->handle, WideFromUtf8(name).c_str(), 0, REG_DWORD,
                 reinterpret_cast<const BYTE*>(&dword), sizeof dword);
}

void RegistryPreferences::WriteString(const std::string& name, const std::string& value) {
  if (!key_->handle) return;
  const std::wstring text = WideFromUtf8(value);
  // The size is in bytes and includes the closing zero: "AB" is stored as 6 bytes.
  RegSetValueExW(key_->handle, WideFromUtf8(name).c_str(), 0, REG_SZ,
                 reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

void RegistryPreferences::Flush() {
  if (key_->handle) RegFlushKey(key_->handle);
}

}  // namespace tq58
