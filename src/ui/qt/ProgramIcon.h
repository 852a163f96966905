#pragma once
// The program's window icon: the icon theme's icon of the given name, else the image in the
// fallback file. Neither the theme nor the file is read before the icon is first asked for
// (its sizes, a pixmap, whether it is empty): the theme's index and the image cost more
// than the rest of building the window, and no window system asks for them before the
// window is first painted, some never.

#include <QIcon>
#include <QString>

namespace tq58 {

QIcon DeferredThemeIcon(const QString& themeName, const QString& fallbackFile);

}  // namespace tq58
