#include <windows.h>

#include <string>

#include "adapters/d2xx/D2xxLoader.h"
#include "tq58/WideText.h"

namespace tq58 {

namespace {

std::string ModulePath(HMODULE module) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return Utf8FromWide(path);
    }
    path.resize(path.size() * 2);
  }
}

// One call by its exported name into `slot`; false when the library lacks it.
template <typename Function>
bool Take(HMODULE module, const char* name, Function& slot) {
  const FARPROC address = GetProcAddress(module, name);
  if (!address) return false;
  // An exported address is a function of whatever type; void(*)() converts to any of them.
  slot = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
  return true;
}

}  // namespace

D2xxLibrary LoadD2xxLibrary(const wchar_t* fileName) {
  D2xxLibrary library;
  const std::string name = Utf8FromWide(fileName);
  // Only from the program's own folder and the system's folders (where the driver installs
  // it), never from the current folder: a library of that name left in a folder the program
  // is started from (a download, a share) is not loaded and run.
  const HMODULE module = LoadLibraryExW(fileName, nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  if (!module) {
    library.problem = MessageId(
        "die Bibliothek des Adaptertreibers %s lässt sich nicht laden (Windows-Fehler %lu)");
    library.problemArgs = {name, static_cast<long long>(GetLastError())};
    return library;
  }
  library.location = ModulePath(module);
  d2xx::Api api;
  const struct {
    const char* name;
    bool taken;
  } calls[] = {
      {"FT_CreateDeviceInfoList", Take(module, "FT_CreateDeviceInfoList", api.createDeviceInfoList)},
      {"FT_GetDeviceInfoDetail", Take(module, "FT_GetDeviceInfoDetail", api.getDeviceInfoDetail)},
      {"FT_Open", Take(module, "FT_Open", api.open)},
      {"FT_Close", Take(module, "FT_Close", api.close)},
      {"FT_Read", Take(module, "FT_Read", api.read)},
      {"FT_Write", Take(module, "FT_Write", api.write)},
      {"FT_SetBaudRate", Take(module, "FT_SetBaudRate", api.setBaudRate)},
      {"FT_SetDataCharacteristics",
       Take(module, "FT_SetDataCharacteristics", api.setDataCharacteristics)},
      {"FT_SetFlowControl", Take(module, "FT_SetFlowControl", api.setFlowControl)},
      {"FT_SetTimeouts", Take(module, "FT_SetTimeouts", api.setTimeouts)},
      {"FT_GetStatus", Take(module, "FT_GetStatus", api.getStatus)},
      {"FT_Purge", Take(module, "FT_Purge", api.purge)},
      {"FT_GetBitMode", Take(module, "FT_GetBitMode", api.getBitMode)},
      {"FT_SetBitMode", Take(module, "FT_SetBitMode", api.setBitMode)},
  };
  std::string missing;
  for (const auto& call : calls)
    if (!call.taken) missing += (missing.empty() ? "" : ", ") + std::string(call.name);
  if (!missing.empty()) {
    library.problem = MessageId("in der Bibliothek des Adaptertreibers %s (%s) fehlt: %s");
    library.problemArgs = {name, library.location, missing};
    FreeLibrary(module);
    return library;
  }
  library.api = api;
  return library;
}

const D2xxLibrary& ProgramD2xxLibrary() {
  // Never let go: open ports hold the library's calls until the program ends.
  static const D2xxLibrary library = LoadD2xxLibrary(L"ftd2xx.dll");
  return library;
}

}  // namespace tq58
