#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <locale>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "state/Operations.h"
#include "state/SetupEditor.h"
#include "model/Controls.h"
#include "tq58/Format.h"

namespace tq58::test {
namespace {

struct Formatted {
  const char* format;
  std::vector<FormatArg> args;
  const char* text;
};

std::string S(const char* s) {
  return s;
}

TEST(FormatTest, GivesPrintfsResults) {
  const Formatted rows[] = {
      {"%.3d", {-5LL}, "-005"},
      {"%.2s", {S("text")}, "te"},
      {"% f", {3.5}, " 3.500000"},
      {"%.0d", {0LL}, ""},  // a zero with precision 0 has no digits
      {"[%3.0d]", {0LL}, "[   ]"},
      {"[%-+3.0d]", {0LL}, "[+  ]"},
      {"%#.0o", {0LL}, "0"},
      {"%.0x", {0LL}, ""},
      {"%.0d", {7LL}, "7"},
      {"%05.1f|%-7.3e|%g", {-2.5, 1234.5, 0.0001}, "-02.5|1.234e+03|0.0001"},
      {"%+d % d %+f", {5LL, 5LL, 0.5}, "+5  5 +0.500000"},
      // Sign flags mean nothing to unsigned conversions.
      {"%+u % x %+X", {5LL, 255LL, 255LL}, "5 ff FF"},
      // Without a length the argument is an int, as printf reads it.
      {"%u %X %x", {-1LL, -1LL, -5LL}, "4294967295 FFFFFFFF fffffffb"},
      {"%lu", {-1LL}, "18446744073709551615"},
      {"%d", {4294967296LL}, "4294967296"},  // beyond an int: the whole number
      {"%#x %#o %c", {255LL, 8LL, 65LL}, "0xff 010 A"},
      {"%-6s|%6s|", {S("ab"), S("ab")}, "ab    |    ab|"},
      {"100%% %s", {S("ok")}, "100% ok"},
      {"ID", {1LL}, "ID"},  // arguments beyond the conversions are ignored
      // The program's own formats.
      {"#%d -> 0x%02X (%d)", {7LL, 10LL, 10LL}, "#7 -> 0x0A (10)"},
      {"Adr:%d -> 0x%02X (%d)", {200LL, 5LL, 5LL}, "Adr:200 -> 0x05 (5)"},
      {"AV DAC: %d (%2.2fV)", {100LL, 100 * 10.0 / 1023}, "AV DAC: 100 (0.98V)"},
      {"AV DAC: %d (%2.2fV)", {1023LL, 10.0}, "AV DAC: 1023 (10.00V)"},
      {"%2.2fs", {1.024}, "1.02s"},
      {"%d. port-ID: %lu", {2LL, 4294967295LL}, "2. port-ID: 4294967295"},
      {"%d Ports gefunden:", {3LL}, "3 Ports gefunden:"},
      {"Gerät V%d.%d", {1LL, 3LL}, "Gerät V1.3"},
      {"Send:%d - Read:%d", {17LL, -1LL}, "Send:17 - Read:-1"},
      {"Fehler: Datei %s ist kein gueltges Hex-File\n",
       {S("a.hex")},
       "Fehler: Datei a.hex ist kein gueltges Hex-File\n"},
      // Text widths and precisions count characters, so none is cut in half.
      {"%.1s|%3s|", {S("Ärger"), S("ä")}, "Ä|  ä|"},
  };
  for (const Formatted& row : rows) EXPECT_EQ(Format(row.format, row.args), row.text) << row.format;
}

TEST(FormatTest, ARefusedFormatIsShownAsItStands) {
  const Formatted rows[] = {
      {"%d %s %d", {1LL}, nullptr},   // fewer arguments than conversions
      {"%s", {3LL}, nullptr},         // a number for a text
      {"ID: %d", {S("x")}, nullptr},  // a text for a number
      {"%f", {3LL}, nullptr},         // an integer for a floating-point number
      {"%d", {3.0}, nullptr},         // and the other way round
      {"%ld", {3.0}, nullptr},       {"100%", {}, nullptr},  // a lone '%' at the end
      {"%", {1LL}, nullptr},         {"%q", {1LL}, nullptr},
      {"%5%", {}, nullptr},          {"%*d", {5LL, 3LL}, nullptr},  // width from an argument
      {"%.*f", {2LL, 3.5}, nullptr}, {"%1$d", {5LL}, nullptr},      // positional
      {"%1000d", {5LL}, nullptr},  // would fill a kilobyte per conversion
      {"%.1000f", {1.0}, nullptr},   {"%99999999999d", {5LL}, nullptr},
      {"%a", {1.0}, nullptr},  // the C library's hexadecimal float
      {"%p", {1LL}, nullptr},        {"%n", {1LL}, nullptr},
      {"%hd", {1LL}, nullptr},       {"%lc %ls", {65LL, S("x")}, nullptr},
      {"%#g", {2.0}, nullptr},       {"Mit Gerät verbunden. ID: %d %", {4660LL}, nullptr},
  };
  for (const Formatted& row : rows) EXPECT_EQ(Format(row.format, row.args), row.format);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
template <typename T>
std::string CLibrary(const std::string& format, T value) {
  char buf[512];
  const int n = std::snprintf(buf, sizeof buf, format.c_str(), value);
  return std::string(buf, static_cast<std::size_t>(n < 0 ? 0 : n));
}
#pragma GCC diagnostic pop

// Every accepted combination of flags, width, precision, length and conversion against the
// C library in the "C" locale.
TEST(FormatTest, AgreesWithTheCLibraryOverFlagsWidthsAndPrecisions) {
  const char* const flagSets[] = {"",   "-",  "+",  " ",  "#",  "0",  "-0",
                                  "+0", " 0", "#0", "-#", "+ ", "-+", "-#0"};
  const char* const widths[] = {"", "1", "6"};
  const char* const precisions[] = {"", ".", ".0", ".1", ".3"};
  const int ints[] = {0, 1, -1, 5, -5, 255, 65535, 70000, INT_MIN, INT_MAX};
  const double doubles[] = {0.0,  -0.0,        0.5,  1.5, 2.5,   3.14159, -2.5,
                            1e-5, 123456789.0, 1e21, 0.1, 4.995, 99.5};
  const char* const texts[] = {"", "a", "text"};
  std::vector<std::string> differ;
  auto check = [&differ](const std::string& format, const FormatArg& arg, const std::string& c) {
    const std::string ours = Format(format, {arg});
    if (ours != c) differ.push_back(format + ": [" + ours + "] instead of [" + c + "]");
  };
  for (const char* flags : flagSets)
    for (const char* width : widths)
      for (const char* precision : precisions) {
        const std::string head = std::string("%") + flags + width + precision;
        for (const char* length : {"", "l", "ll"})
          for (char conv : std::string("diouxX")) {
            const std::string f = head + length + conv;
            for (int v : ints) {
              const std::string c = *length == 0     ? CLibrary(f, v)
                                    : length[1] == 0 ? CLibrary(f, long{v})
                                                     : CLibrary(f, static_cast<long long>(v));
              check(f, static_cast<long long>(v), c);
            }
          }
        for (char conv : std::string("fFeEgG")) {
          const std::string f = head + conv;
          const bool refused =
              std::string(flags).find('#') != std::string::npos && (conv == 'g' || conv == 'G');
          for (double v : doubles) check(f, v, refused ? f : CLibrary(f, v));
        }
        for (const char* text : texts) check(head + 's', S(text), CLibrary(head + 's', text));
        for (int v : {65, 48, 126})
          check(head + 'c', static_cast<long long>(v), CLibrary(head + 'c', v));
      }
  EXPECT_TRUE(differ.empty()) << differ.size() << " differ, the first: " << differ.front();
}

// The texts that carry a decimal point, which must stay a point whatever the system's
// language: device texts are read the same everywhere.
void ExpectPointsWhateverTheLocale() {
  EXPECT_EQ(DacText(512), "AV DAC: 512 (5.00V)");
  EXPECT_EQ(DacText(100), "AV DAC: 100 (0.98V)");
  EXPECT_EQ(DacText(1023), "AV DAC: 1023 (10.00V)");
  EXPECT_EQ(RefTimeText(1), "0.05s");
  EXPECT_EQ(RefTimeText(20), "1.02s");
  EXPECT_EQ(RefTimeText(250), "12.80s");
  EXPECT_EQ(PulseWidthText(2), "5.0us");
  EXPECT_EQ(Format("%e|%g|%f", {1500.0, 1.5, 0.25}), "1.500000e+03|1.5|0.250000");
  // A position from 1000 on shows no group separator either.
  Edit edit("edTest", nullptr, {}, "");
  UpDown upDown("udTest", nullptr, {}, edit, 0, 30000, 1500, true);
  EXPECT_EQ(edit.text(), "1500");
  upDown.setPosition(12345);
  EXPECT_EQ(edit.text(), "12345");
}

// German number punctuation: a decimal comma and '.' between thousands.
struct GermanPunctuation : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

TEST(FormatUnderAGermanSystemTest, TheGlobalCppLocaleDoesNotReachTheTexts) {
  const std::locale previous =
      std::locale::global(std::locale(std::locale::classic(), new GermanPunctuation));
  std::ostringstream probe;
  probe.imbue(std::locale());
  probe << std::fixed << std::setprecision(2) << 1500.0;
  EXPECT_EQ(probe.str(), "1.500,00");  // the locale is in force
  ExpectPointsWhateverTheLocale();
  std::locale::global(previous);
}

// Switches the C library to German for its life: the installed locale, or else one built
// from the system's locale sources into a temporary folder. Qt does the same switch from
// the environment when it starts.
class GermanCLocale {
 public:
  GermanCLocale() : previous_(std::setlocale(LC_ALL, nullptr)) {
    if (Switch()) return;
    folder_ =
        std::filesystem::path(::testing::TempDir()) / ("tq58-locale-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    const std::string build =
        "localedef -i de_DE -f UTF-8 '" + (folder_ / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    buildResult_ = std::system(build.c_str());  // warnings give 1 with a usable locale
    if (const char* path = std::getenv("LOCPATH")) previousPath_ = path;
    ::setenv("LOCPATH", folder_.c_str(), 1);
    Switch();
  }
  ~GermanCLocale() {
    std::setlocale(LC_ALL, previous_.c_str());
    if (!folder_.empty()) {
      if (previousPath_)
        ::setenv("LOCPATH", previousPath_->c_str(), 1);
      else
        ::unsetenv("LOCPATH");
      std::error_code ignored;
      std::filesystem::remove_all(folder_, ignored);
    }
  }
  GermanCLocale(const GermanCLocale&) = delete;
  GermanCLocale& operator=(const GermanCLocale&) = delete;

  bool active() const { return active_; }
  int buildResult() const { return buildResult_; }

 private:
  bool Switch() {
    active_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    return active_;
  }
  std::string previous_;
  std::filesystem::path folder_;
  std::optional<std::string> previousPath_;
  int buildResult_ = 0;
  bool active_ = false;
};

TEST(FormatUnderAGermanSystemTest, TheCLibrarysLocaleDoesNotReachTheTexts) {
  GermanCLocale german;
  if (!german.active())
    GTEST_SKIP() << "no de_DE.UTF-8 locale, and localedef could not build one (result "
                 << german.buildResult() << "; the package locales holds its sources)";
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.2f", 5.0);
  EXPECT_STREQ(probe, "5,00");  // the C library writes the German comma now
  ExpectPointsWhateverTheLocale();
}

}  // namespace
}  // namespace tq58::test
