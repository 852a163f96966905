/*
 * Draws captioned group boxes without a check box itself and leaves every other control to the
 * underlying style. subControlRect places the caption, and drawComplexControl takes that same
 * rectangle for the frame's height, the gap in its line and the text, so the three stay aligned.
 */
#include "qt/WindowStyle.h"

#include <qdrawutil.h>

#include <QPainter>
#include <QStyleOption>

namespace tq58 {

namespace {

// A captioned group box without a check box: the one kind drawn here.
const QStyleOptionGroupBox* CaptionedGroup(QStyle::ComplexControl control,
                                           const QStyleOptionComplex* option) {
  // The cast gives null for a null option or one of another type, so box is tested before its
  // fields are read.
  const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
  if (control != QStyle::CC_GroupBox || !box || box->text.isEmpty() ||
      (box->subControls & QStyle::SC_GroupBoxCheckBox))
    return nullptr;
  return box;
}

constexpr int CaptionIndent = 8;
constexpr int CaptionPadding = 2;

}  // namespace

QRect WindowStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                  SubControl sub, const QWidget* widget) const {
  const QStyleOptionGroupBox* box = CaptionedGroup(control, option);
  if (!box || sub != SC_GroupBoxLabel)
    return QProxyStyle::subControlRect(control, option, sub, widget);
  const QFontMetrics& fm = box->fontMetrics;
  // The padding counts on both sides: a text 50 pixels wide gets a rectangle of 54, starting 8
  // from the left edge.
  const int width = fm.horizontalAdvance(box->text) + 2 * CaptionPadding;
  return QRect(option->rect.left() + CaptionIndent, option->rect.top(), width, fm.height());
}

void WindowStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                     QPainter* painter, const QWidget* widget) const {
  const QStyleOptionGroupBox* box = CaptionedGroup(control, option);
  if (!box) {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    return;
  }
  const QRect caption = subControlRect(control, option, SC_GroupBoxLabel, widget);
  QRect frame = option->rect;
  // A caption 16 pixels high at the top edge 0 has its centre at 7, where the frame's upper line
  // then runs.
  frame.setTop(caption.center().y());
  painter->save();
  // Leaves a gap in the line behind the caption. The clip must be restored before the text is
  // drawn, as the text lies in the very area cut out here.
  painter->setClipRegion(QRegion(option->rect).subtracted(caption));
  qDrawShadeRect(painter, frame, option->palette, true, 1, 0);  // etched
  painter->restore();
  drawItemText(painter, caption, Qt::AlignCenter | Qt::TextShowMnemonic, box->palette,
               (box->state & State_Enabled) != 0, box->text, QPalette::WindowText);
}

}  // namespace tq58
