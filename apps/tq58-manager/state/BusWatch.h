#pragma once
// The window follows the bus: an adapter plugged in or pulled out while the window runs is
// said in its log and shows in its port list at once, without a port search, which stays as
// it is. The selected port ID never changes by itself, and no operation is interrupted: what
// happens on the bus meanwhile is shown once the operation is over.

#include "state/App.h"
#include "tq58/Clock.h"

namespace tq58 {

// How often the window looks at the bus, in milliseconds of the session's clock.
inline constexpr Millis BusTickMs = 250;

// What arrived on the bus or left it since the last look, in the order it happened, each said
// in the log by the device ("Adapter mit Port-ID %lu eingesteckt" / "... entfernt"):
// - an arrival joins the port list (once). When it is the selected adapter, the port box turns
//   back from red, shows it selected if it shows nothing, and the next operation opens it.
// - a departure leaves the port list. When it is the selected adapter, the port box turns red,
//   its open port is closed (it leads nowhere), and Live, if it runs, is released as by its
//   button, its controls given back.
// Runs within the one-operation guard, as every entry from the window does.
void FollowBus(App& app);

// Live's timer tick: the bus first, so that Live never reads through an adapter known to be
// gone (its release is then all the tick does), then the continuous read-out's tick.
void LiveTimerTick(App& app);

// The window's bus timer. A tick that finds an operation running does nothing, neither looks
// at the bus nor lets time pass: what happened meanwhile waits for the first tick after it.
// Any other tick lets the session's clock reach the tick's time (a virtual clock moves on by
// the interval; on a real one the timer's interval has passed already) and follows the bus.
class BusWatch {
 public:
  explicit BusWatch(App& app);
  void Tick();

 private:
  App& app_;
  Millis due_;
};

}  // namespace tq58
