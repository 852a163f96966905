#include "qt/ScreenFit.h"

#include <QStyle>

namespace tq58 {

WindowFit FitToScreen(const QRect& available, const QSize& content, const QMargins& frame,
                      int scrollBar) {
  const int roomWidth = available.width() - frame.left() - frame.right();
  const int roomHeight = available.height() - frame.top() - frame.bottom();
  bool acrossCut = content.width() > roomWidth;
  bool downCut = content.height() > roomHeight;
  if (!acrossCut && !downCut)
    return {QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, content, available), false};
  // A scroll bar for one direction takes room from the other.
  if (downCut && !acrossCut) acrossCut = content.width() + scrollBar > roomWidth;
  if (acrossCut && !downCut) downCut = content.height() + scrollBar > roomHeight;
  const int width = acrossCut ? roomWidth : content.width() + (downCut ? scrollBar : 0);
  const int height = downCut ? roomHeight : content.height() + (acrossCut ? scrollBar : 0);
  // The frame centred in the direction that has room, at the screen's edge in the other.
  const int left = available.left() + frame.left() + (roomWidth - width) / 2;
  const int top = available.top() + frame.top() + (roomHeight - height) / 2;
  return {QRect(left, top, width, height), true};
}

}  // namespace tq58
