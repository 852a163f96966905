// Where the main window goes on screens of every size: whole and centred where it has room,
// else as large as the screen's available area allows with its frame on the screen.

#include <gtest/gtest.h>

#include <ostream>

#include "qt/ScreenFit.h"

namespace tq58 {

void PrintTo(const WindowFit& fit, std::ostream* out) {
  const QRect& g = fit.geometry;
  *out << g.x() << "," << g.y() << " " << g.width() << "x" << g.height()
       << (fit.scrolls ? " scrolls" : "");
}

namespace {

TEST(ScreenFitTest, TheWindowOnScreensOfEverySize) {
  const QSize content(885, 690);
  const QMargins frame(4, 32, 4, 4);  // left, title bar, right, bottom
  const int bar = 16;
  const struct Case {
    QRect available;
    WindowFit fit;
  } cases[] = {
      // Room for the window and its frame: whole, centred as ever (an odd half to the right).
      {{0, 0, 1920, 1080}, {{518, 195, 885, 690}, false}},
      {{0, 0, 1280, 800}, {{198, 55, 885, 690}, false}},
      {{0, 0, 893, 726}, {{4, 18, 885, 690}, false}},         // just room, frame and all
      {{1920, 24, 1920, 1056}, {{2438, 207, 885, 690}, false}},  // a second screen, a panel
      // Too low: as high as the room, its title bar at the top, a vertical scroll bar.
      {{0, 0, 1024, 600}, {{61, 32, 901, 564}, true}},
      {{0, 27, 1024, 573}, {{61, 59, 901, 537}, true}},        // a panel above
      {{1920, 0, 1024, 600}, {{1981, 32, 901, 564}, true}},
      {{0, 0, 893, 725}, {{4, 32, 885, 689}, true}},         // one line short: both bars
      // Too narrow: as wide as the room, a horizontal scroll bar.
      {{0, 0, 800, 800}, {{4, 61, 792, 706}, true}},
      // Too small either way.
      {{0, 0, 800, 600}, {{4, 32, 792, 564}, true}},
      {{-1024, 0, 640, 480}, {{-1020, 32, 632, 444}, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.available));
    const WindowFit fit = FitToScreen(c.available, content, frame, bar);
    EXPECT_EQ(fit, c.fit);
    // The frame always lies on the screen's available area.
    if (fit.scrolls) {
      EXPECT_TRUE(c.available.contains(fit.geometry.marginsAdded(frame)));
    }
  }
}

}  // namespace
}  // namespace tq58
