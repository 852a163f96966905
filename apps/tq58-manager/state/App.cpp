/*
 * Ties the window's client to the device for the App's lifetime: both constructors register it as
 * listener and question policy, and the destructor withdraws both before the client is destroyed,
 * as a borrowed device may live on.
 */
#include "state/App.h"

#include "state/WindowClient.h"

namespace tq58 {

App::App(Device& session, Catalogue& messages, Host& platform)
    : host(platform),
      device(session),
      catalogue(messages),
      window_(std::make_unique<WindowClient>(*this)) {
  device.Subscribe(*window_);
  device.SetQuestionPolicy(window_.get());
}

// The owned objects are declared ahead of the references bound to them, so they exist by then.
App::App(AdapterPorts& adapters, Host& platform, Clock& time)
    : host(platform),
      ownDevice_(std::make_unique<Device>(adapters, time)),
      ownCatalogue_(std::make_unique<Catalogue>()),
      device(*ownDevice_),
      catalogue(*ownCatalogue_),
      window_(std::make_unique<WindowClient>(*this)) {
  device.Subscribe(*window_);
  device.SetQuestionPolicy(window_.get());
}

App::~App() {
  device.Unsubscribe(*window_);
  device.SetQuestionPolicy(nullptr);
}


}  // namespace tq58
