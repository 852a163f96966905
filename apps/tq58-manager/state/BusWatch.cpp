/*
 * Carries bus events into the port list and lets go of the selected adapter when it leaves.
 * BusWatch::Tick and LiveTimerTick both go through FollowBus; Tick takes the operation guard
 * itself, LiveTimerTick takes none here.
 */
#include "state/BusWatch.h"

#include <algorithm>
#include <string>
#include <vector>

#include "state/Operations.h"
#include "tq58/Ports.h"

namespace tq58 {

namespace {

// The position of the port ID in the port list, or -1.
int ListPosition(const ComboBox& box, std::uint32_t portId) {
  const std::vector<std::string>& items = box.items();
  const auto at = std::find(items.begin(), items.end(), std::to_string(portId));
  return at == items.end() ? -1 : static_cast<int>(at - items.begin());
}

void AdapterArrived(App& app, std::uint32_t portId) {
  ComboBox& box = app.form.cbCom;
  if (ListPosition(box, portId) < 0) box.Add(std::to_string(portId));
  if (portId != app.device.SelectedPortId()) return;
  if (box.colour() == Colour::Red) box.setColour(Colour::Default);
  // Fills only an empty selection. The position is looked up afresh because the ID may just have
  // been added: with "3" and "7" listed, ID 7 gives index 1.
  if (box.itemIndex() < 0) box.setItemIndex(ListPosition(box, portId));
}

void AdapterLeft(App& app, std::uint32_t portId) {
  MainForm& f = app.form;
  f.cbCom.Remove(ListPosition(f.cbCom, portId));
  if (portId != app.device.SelectedPortId()) return;
  f.cbCom.setColour(Colour::Red);
  app.device.ClosePort();
  if (f.sbAbfrage.down()) {
    // As the user releasing the button: the timer stops and the controls come back.
    f.sbAbfrage.setDown(false);
    sbAbfrageClick(app);
  }
}

}  // namespace

void FollowBus(App& app) {
  for (const BusEvent& event : PollBus(app.device)) {
    if (event.kind == BusEvent::Kind::Arrived)
      AdapterArrived(app, event.portId);
    else
      AdapterLeft(app, event.portId);
  }
}

void LiveTimerTick(App& app) {
  const bool live = app.form.sbAbfrage.down();
  FollowBus(app);
  // Down before and up now means that AdapterLeft released the button and closed the port during
  // FollowBus, so there is nothing left to read through.
  if (live && !app.form.sbAbfrage.down()) return;
  Timer1Timer(app);
}

BusWatch::BusWatch(App& app) : app_(app), due_(app.device.clock().Now() + BusTickMs) {}

void BusWatch::Tick() {
  const OperationGuard guard(app_);
  // A refused tick leaves due_ as it was.
  if (!guard.acquired()) return;
  Clock& clock = app_.device.clock();
  clock.SleepUntil(due_);
  // Counted from the time reached, not from the old due time, so late ticks don't pile up: due at
  // 1000 but run at 1400, the next is due at 1650.
  due_ = clock.Now() + BusTickMs;
  FollowBus(app_);
}

}  // namespace tq58
