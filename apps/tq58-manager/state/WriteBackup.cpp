#include "state/WriteBackup.h"

#include <algorithm>

#include "link/Protocol.h"
#include "tq58/SetupBlock.h"
#include "state/Operations.h"
#include "state/SetupEditor.h"
#include "tq58/SetupFields.h"
#include "tq58/Format.h"

namespace tq58 {

SetupCells EditorSetup(App& app) {
  const auto image = app.DeviceImage;
  set_var(app);
  SetupCells planned{};
  std::copy_n(app.DeviceImage.begin(), planned.size(), planned.begin());
  app.DeviceImage = image;
  return planned;
}

std::vector<std::string> SetupDifference(const App& app, std::span<const std::uint8_t, 32> device,
                                         std::span<const std::uint8_t, 32> planned) {
  SetupCells from{}, to{};
  std::copy(device.begin(), device.end(), from.begin());
  std::copy(planned.begin(), planned.end(), to.begin());
  return tq58::SetupDifference(app.catalogue, from, to);
}

std::string TransferDifference(App& app) {
  Question question;
  question.change = Question::SetupChange{app.device.ReadOutOfSelectedDevice(),
                                          app.LastReadOut.cells, EditorSetup(app)};
  return RenderDetail(question, app.catalogue);
}

}  // namespace tq58
