#pragma once
// Where a window of a fixed client area goes on a screen. A screen with room for the window
// and its frame shows it whole, centred as always. A smaller one gets a window as large as the
// screen's available area allows, its frame (the title bar with it) on the screen, and the
// client area scrolls inside it.

#include <QMargins>
#include <QRect>
#include <QSize>

namespace tq58 {

struct WindowFit {
  QRect geometry;  // of the window's client area, without its frame
  bool scrolls = false;  // the content is larger than the client area
  bool operator==(const WindowFit&) const = default;
};

// `available` the screen's available geometry, `content` the window's designed client area,
// `frame` what the window manager draws around it (the title bar in `top`), `scrollBar` the
// thickness of a scroll bar.
WindowFit FitToScreen(const QRect& available, const QSize& content, const QMargins& frame,
                      int scrollBar);

}  // namespace tq58
