#pragma once
// The platform's widget style with one change: group boxes are drawn with the frame line
// running through the middle of the caption. The places inside the groups are laid out for
// that; with the caption above the frame (as some styles draw it), the first row of a group
// would sit on the frame line.

#include <QProxyStyle>

namespace tq58 {

class WindowStyle final : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                          QPainter* painter, const QWidget* widget) const override;
  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                       const QWidget* widget) const override;
};

}  // namespace tq58
