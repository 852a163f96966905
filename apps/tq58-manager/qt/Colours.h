#pragma once
// The model's colour names as the screen shows them, and the few palette and font settings
// that every control family shares.

#include <QColor>
#include <QFont>
#include <QPalette>
#include <initializer_list>
#include <optional>
#include <string>

#include "model/Controls.h"

namespace tq58 {

// The colour for a model colour; nothing for Colour::Default (the parent's colour stays).
std::optional<QColor> ColourValue(Colour colour);

// Sets the roles to the colour, and disabled text to a grey that stays readable on it;
// Colour::Default leaves them to the parent.
void PaintRoles(QPalette& palette, Colour colour, std::initializer_list<QPalette::ColorRole> roles);

// A font of the given family and pixel height. An unknown family falls back to the
// nearest of the style's kind, so "MS Sans Serif" still comes out as a sans serif.
// An empty name or a height of 0 leaves that part to the parent.
QFont ModelFont(const std::string& family, int pixels, QFont::StyleHint fallback);

}  // namespace tq58
