// Station recipes are files from elsewhere: any text must be read without harm into a recipe
// whose steps hang together, or refused with a fault that names the recipe.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <variant>

#include "tq58/Calibration.h"
#include "station/Recipe.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

bool InTable(const tq58::CalibrationCommand* command) {
  for (const tq58::CalibrationCommand& row : tq58::CalibrationCommands())
    if (&row == command) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::filesystem::path recipePath = "/station/recipe.toml";
  const auto result = tq58::ParseRecipe(text, recipePath);
  if (const auto* fault = std::get_if<tq58::RecipeFault>(&result)) {
    Require(fault->file == recipePath.string());
    Require(fault->line >= 1);
    Require(!fault->reason.text.empty());
    // Its text renders, with whatever the recipe brought as its arguments.
    Require(!tq58::FaultText(*fault).empty());
    return 0;
  }
  const tq58::Recipe& recipe = std::get<tq58::Recipe>(result);
  Require(!recipe.firmwareVersion || recipe.firmware);
  if (recipe.firmwareVersion) Require(tq58::FirmwareVersionNumber(*recipe.firmwareVersion).has_value());
  Require(recipe.id.has_value() == recipe.catalogue.has_value());
  // Every path lies below the recipe's absolute folder, or is absolute itself.
  for (const auto* path : {&recipe.firmware, &recipe.settings, &recipe.catalogue})
    if (*path) Require((*path)->is_absolute() && !(*path)->empty());
  for (const tq58::CalibrationCommand* command : recipe.calibrate) Require(InTable(command));
  return 0;
}
