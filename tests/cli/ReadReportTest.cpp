// The text of `tq58ctl read`: its headings and its lists' items in the catalogue's language, the
// way the window shows them; the numbers in their units and the field names as they stand.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <sstream>

#include "tq58ctl/ReadReport.h"
#include "tq58/SetupBlock.h"

namespace tq58 {
namespace {

using ::testing::IsSupersetOf;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream s(text);
  for (std::string line; std::getline(s, line);) lines.push_back(line);
  return lines;
}

TEST(ReadReportTest, HeadingsAndItemsAreInTheChosenLanguage) {
  struct Case {
    const char* language;
    std::uint8_t outTyp, minTime, zyklen;  // cells 0, 1 and 21
    std::vector<std::string> lines;         // among the report's lines
  };
  const Case cases[] = {
      {"en", 0x00, 0, 0,
       {"Setup:", "  OutTyp:         Off", "  OutputNONC:     NO (norm.open)",
        "  MinTime:        Keine Mindestzeit", "  Zyklen:         Direct", "Live values:",
        "Cells:"}},
      {"en", 0x05, 3, 2,
       {"  OutTyp:         PNP", "  OutputNONC:     NC (Opener)", "  MinTime:        15ms",
        "  Zyklen:         64ms [4]"}},
      {"de", 0x00, 0, 0,
       {"Einstellungen:", "  OutTyp:         Aus", "  OutputNONC:     Schließer NO",
        "  MinTime:        Keine Mindestzeit", "  Zyklen:         Direkt", "Messwerte:",
        "Zellen:"}},
      {"de", 0x05, 3, 2,
       {"  OutTyp:         PNP", "  OutputNONC:     Öffner NC", "  MinTime:        15ms",
        "  Zyklen:         64ms [4]"}},
  };
  for (const Case& c : cases) {
    std::array<std::uint8_t, 32> cells{};
    cells[cell::OutTyp] = c.outTyp;
    cells[cell::MinTime] = c.minTime;
    cells[cell::Zyklen] = c.zyklen;
    Catalogue catalogue;
    catalogue.UseLanguage(c.language);
    const std::string text = ReadReportText(ReadReport{cells, ReadOutReply{}}, catalogue);
    EXPECT_THAT(Lines(text), IsSupersetOf(c.lines)) << c.language << "\n" << text;
  }
}

}  // namespace
}  // namespace tq58
