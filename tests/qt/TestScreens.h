#pragma once
// The screens of the offscreen platform the tests run on (QtEnvironment.cpp).

#include <QGuiApplication>
#include <QScreen>

namespace tq58::test {

// 1024x600 beside the large primary screen; nullptr on a platform without it.
inline QScreen* SmallScreen() {
  for (QScreen* screen : QGuiApplication::screens())
    if (screen->name() == QStringLiteral("small")) return screen;
  return nullptr;
}

}  // namespace tq58::test
