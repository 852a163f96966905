#pragma once
// The main window over its model, with three adapters that hold no answering device and a
// host that records its boxes; on virtual time.

#include <gtest/gtest.h>

#include <QToolButton>
#include <QWidget>

#include "TestDoubles.h"
#include "state/App.h"
#include "tq58/Clock.h"
#include "qt/TForm1.h"

namespace tq58::test {

class MainWindowFixture : public ::testing::Test {
 protected:
  QWidget* WidgetOf(const Control& control) {
    QWidget* w = window.view().WidgetOf(control);
    EXPECT_NE(w, nullptr) << control.name();
    return w;
  }
  QToolButton* Arrow(const UpDown& upDown, bool up) {
    return WidgetOf(upDown)->findChild<QToolButton*>(up ? "up" : "down");
  }

  ThreeAdapters adapters;
  RecordingHost host;
  VirtualClock clock;
  App app{adapters, host, clock};
  MainForm& f = app.form;
  TForm1 window{app};
};

}  // namespace tq58::test
