#include "app/App.h"

#include "app/WindowClient.h"

namespace tq58 {

App::App(AdapterPorts& adapters, Host& platform, Clock& time)
    : host(platform), device(adapters, time), window_(std::make_unique<WindowClient>(*this)) {
  device.Subscribe(*window_);
  device.SetQuestionPolicy(window_.get());
}

App::~App() {
  device.Unsubscribe(*window_);
  device.SetQuestionPolicy(nullptr);
}

Outcome App::OutcomeOf(const Failure& failure) const {
  if (failure.kind == Failure::Kind::Refused) return Outcome::Refused();
  const std::string reason = Render(failure.reason, catalogue);
  return failure.logged ? Outcome::Failed(reason) : Outcome::FailedQuietly(reason);
}

}  // namespace tq58
