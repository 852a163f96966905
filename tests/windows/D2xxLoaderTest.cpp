// Loading the D2XX library under wine: a file that is not there, a library without the calls,
// and the session's real adapters on the library the program loads.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "tq58/Clock.h"
#include "adapters/d2xx/D2xxAdapters.h"
#include "adapters/d2xx/D2xxLoader.h"
#include "session/Platform.h"

namespace tq58 {
namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

TEST(D2xxLoaderTest, AMissingFileOrCallLeavesNoCallsAndSaysWhat) {
  const D2xxLibrary absent = LoadD2xxLibrary(L"tq58-no-such-library.dll");
  EXPECT_FALSE(absent.api.has_value());
  EXPECT_NE(D2xxLibraryProblem(absent).find(
                "tq58-no-such-library.dll cannot be loaded (Windows error "),
            std::string::npos)
      << D2xxLibraryProblem(absent);

  // A library that is there but is not the driver's: every call it lacks is named.
  const D2xxLibrary other = LoadD2xxLibrary(L"kernel32.dll");
  EXPECT_FALSE(other.api.has_value());
  EXPECT_NE(Lower(other.location).find("kernel32.dll"), std::string::npos) << other.location;
  for (const char* call : {"FT_CreateDeviceInfoList", "FT_GetDeviceInfoDetail", "FT_Open",
                           "FT_Close", "FT_Read", "FT_Write", "FT_SetBaudRate",
                           "FT_SetDataCharacteristics", "FT_SetFlowControl", "FT_SetTimeouts",
                           "FT_GetStatus", "FT_Purge", "FT_GetBitMode", "FT_SetBitMode"})
    EXPECT_NE(D2xxLibraryProblem(other).find(call), std::string::npos) << call;
  EXPECT_NE(D2xxLibraryProblem(other).find(" lacks "), std::string::npos)
      << D2xxLibraryProblem(other);
}

TEST(D2xxLoaderTest, TheSessionsRealAdaptersAreTheLoadedLibrarys) {
  EXPECT_FALSE(RealAdaptersUnsupported().has_value());
  const D2xxLibrary& library = ProgramD2xxLibrary();
  EXPECT_EQ(&library, &ProgramD2xxLibrary());  // loaded once
  VirtualClock clock;
  const auto adapters = MakeRealAdapters(clock, false, BuiltInEnglish());
  // No adapter has this PortId, library or not.
  EXPECT_EQ(adapters->Open(0xFFFFFFFEu, 2400), nullptr);
  if (library.api) {
    EXPECT_EQ(adapters->LastOpenHint(), "");  // not attached: the caller says so itself
  } else {
    EXPECT_EQ(adapters->LastOpenHint(), D2xxLibraryMissingHint(library));
  }
}

}  // namespace
}  // namespace tq58
