/*
 * Renders one read-out in two forms, text and a cJSON object, from the same two sources:
 * SetupFields() interprets the setup cells and LiveValues names the live numbers. A field added to
 * either source therefore appears in both forms. Headings and setup values in the text pass
 * through the catalogue, while the object holds plain numbers under untranslated names.
 */
#include "tq58ctl/ReadReport.h"

#include <cjson/cJSON.h>

#include <memory>
#include <utility>
#include <vector>

#include "tq58/SetupFields.h"

namespace tq58 {

namespace {

// The pairs keep the order of output; the six Gaps hold each window's minimum and maximum in turn,
// so Gaps[2] is W2MinGaps.
std::vector<std::pair<const char*, int>> LiveValues(const ReadOutReply& r) {
  return {{"ADC", r.ADC},
          {"ADC_RefStart", r.ADC_RefStart},
          {"DAC", r.DAC},
          {"W1MinGaps", r.Gaps[0]},
          {"W1MaxGaps", r.Gaps[1]},
          {"W2MinGaps", r.Gaps[2]},
          {"W2MaxGaps", r.Gaps[3]},
          {"W3MinGaps", r.Gaps[4]},
          {"W3MaxGaps", r.Gaps[5]},
          {"StateBits", r.StateBits},
          {"FwVersion", r.FwVersion},
          {"DeviceId", r.DeviceId},
          {"MgrVersion", r.MgrVersion}};
}

// Values start after 18 characters: two blanks, the name, the colon and the padding, so "ADC" gets
// 12 blanks. A name of 15 or more characters still gets one blank and pushes its value to the
// right.
std::string Padded(const std::string& name) {
  constexpr std::size_t Column = 15;
  return "  " + name + ":" + std::string(name.size() < Column ? Column - name.size() : 1, ' ');
}

struct JsonDeleter {
  void operator()(cJSON* json) const { cJSON_Delete(json); }
};

}  // namespace

std::string ReadReportText(const ReadReport& report, const Catalogue& catalogue) {
  std::string text = catalogue.Lookup("Einstellungen:") + "\n";
  // A value's text is an identifier as the editor shows it: a list's item translates, "5ms"
  // stands for itself.
  for (const SetupField& field : SetupFields())
    text += Padded(field.name) + catalogue.Lookup(field.text(FieldValue(field, report.cells))) +
            "\n";
  text += catalogue.Lookup("Messwerte:") + "\n";
  for (const auto& [name, value] : LiveValues(report.live))
    text += Padded(name) + std::to_string(value) + "\n";
  std::string cells;
  for (std::uint8_t c : report.cells) cells += (cells.empty() ? "" : " ") + std::to_string(c);
  text += catalogue.Lookup("Zellen:") + "\n  " + cells + "\n";
  return text;
}

cJSON* ReadReportObject(const ReadReport& report) {
  cJSON* root = cJSON_CreateObject();
  cJSON* cells = cJSON_AddArrayToObject(root, "cells");
  for (std::uint8_t c : report.cells) cJSON_AddItemToArray(cells, cJSON_CreateNumber(c));
  for (const SetupField& field : SetupFields())
    cJSON_AddNumberToObject(root, field.name, FieldValue(field, report.cells));
  for (const auto& [name, value] : LiveValues(report.live))
    cJSON_AddNumberToObject(root, name, value);
  return root;
}

std::string ReadReportJson(const ReadReport& report) {
  std::unique_ptr<cJSON, JsonDeleter> root(ReadReportObject(report));
  // The printed text is an allocation of cJSON's own, copied before it is freed; if printing fails
  // it is null, and the result is just a line break.
  char* printed = cJSON_Print(root.get());
  std::string json = printed ? printed : "";
  cJSON_free(printed);
  return json + "\n";
}

}  // namespace tq58
