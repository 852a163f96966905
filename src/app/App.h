#pragma once
// The program-wide state: the open adapter, the device mirror, the flags, the two windows
// as data, and the services every operation reaches through it.

#include <array>
#include <memory>
#include <cstdint>
#include <string>

#include "app/Host.h"
#include "form/MainForm.h"
#include "form/MemoryForm.h"
#include "link/Clock.h"
#include "link/Ftd2xx.h"
#include "storage/PreferencesStore.h"

namespace tq58 {

inline constexpr int ProgramVersion = 132;  // 1.32
inline constexpr int DeviceImageSize = 255;
inline constexpr int ReplyBufferSize = 64;
inline constexpr int AdapterBaudRate = 2400;

class App {
 public:
  App(Ftd2xx& adapters, Host& platform, Clock& time) : ftd(adapters), host(platform), clock(time) {}

  Ftd2xx& ftd;
  Host& host;
  Clock& clock;
  // The per-user preferences; the program puts the platform's store here.
  std::unique_ptr<PreferencesStore> preferences = std::make_unique<MemoryPreferences>();

  MainForm form;
  MemoryForm form2;

  FtHandle AdapterHandle = 0;
  std::uint32_t SelectedPortId = 1;
  int PortComboIndex = -1;

  std::array<std::uint8_t, DeviceImageSize> DeviceImage{};
  std::array<std::uint8_t, ReplyBufferSize> ReplyBuffer{};
  std::uint16_t DeviceId = 0;

  bool WarningsEnabled = true;
  bool AdminMode = false;
  bool TraceEnabled = false;
  bool QuietReadOut = false;
  bool VerifyOnlyReadOut = false;
  bool ReadOutOk = false;
  int ReadOutCount = 1;

  // Appends to the log memo; a text with line breaks becomes several lines.
  void Log(const std::string& text) { form.Memo1.Append(text); }
  void Pause(Millis ms) { clock.Sleep(ms); }
};

}  // namespace tq58
