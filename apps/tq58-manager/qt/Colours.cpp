/*
 * Turns model colours and font settings into Qt values, leaving unset whatever the parent widget
 * is to supply.
 */
#include "qt/Colours.h"

#include <QApplication>

namespace tq58 {

std::optional<QColor> ColourValue(Colour colour) {
  switch (colour) {
    case Colour::Default:
      return std::nullopt;
    case Colour::Window:
      return QColor(Qt::white);
    case Colour::BtnFace:
      // The only entry taken from the running application's palette instead of a fixed value, so
      // it follows the style.
      return QApplication::palette().color(QPalette::Button);
    case Colour::Menu:
      return QColor(0xF0, 0xF0, 0xF0);
    case Colour::Lime:
      return QColor(0x00, 0xFF, 0x00);
    case Colour::Red:
      return QColor(0xFF, 0x00, 0x00);
    case Colour::Yellow:
      return QColor(0xFF, 0xFF, 0x00);
    case Colour::Blue:
      return QColor(0x00, 0x00, 0xFF);
  }
  return std::nullopt;
}

void PaintRoles(QPalette& palette, Colour colour,
                std::initializer_list<QPalette::ColorRole> roles) {
  const std::optional<QColor> value = ColourValue(colour);
  if (!value) return;
  // Without a colour group, setColor covers the disabled state too, so the grey below has to be
  // set after this loop or a text role among the roles would overwrite it.
  for (QPalette::ColorRole role : roles) palette.setColor(role, *value);
  // The style's pale disabled text vanishes on lime or yellow; the darker grey of disabled
  // text on Windows stays readable on every colour here.
  const QColor grey(0x6D, 0x6D, 0x6D);
  for (QPalette::ColorRole text : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    palette.setColor(QPalette::Disabled, text, grey);
}

QFont ModelFont(const std::string& family, int pixels, QFont::StyleHint fallback) {
  QFont font;
  if (!family.empty()) {
    font.setFamily(QString::fromStdString(family));
    font.setStyleHint(fallback);
  }
  // Attributes never set on a QFont are inherited from the parent widget, so a size of 0 or less
  // is skipped.
  if (pixels > 0) font.setPixelSize(pixels);
  return font;
}

}  // namespace tq58
