#include "tq58/SetupFields.h"

#include <algorithm>

#include "tq58/Format.h"

namespace tq58 {

namespace {

using W = SetupField::Width;

// A list's item; a value without an item shows as its number.
std::string Item(std::span<const char* const> items, int v) {
  return v >= 0 && static_cast<std::size_t>(v) < items.size() ? items[static_cast<std::size_t>(v)]
                                                                : std::to_string(v);
}

// Positions are signed 16-bit numbers: a word of 0x8000 or more counts as negative.
int AsPosition(int value) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(value)); }

}  // namespace

std::string MinTimeText(int p) {
  return p == 0 ? std::string("Keine Mindestzeit") : std::to_string(5 * p) + "ms";
}

std::string PulseWidthText(int p) {
  // 4.6 + 0.24571 * p microseconds, in units of 0.00001 us so that nothing is rounded
  // before the cut to tenths.
  const long long hundredThousandths = 460000LL + 24571LL * p;
  const long long tenths = hundredThousandths / 10000;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "us";
}

std::string WTminText(int p) { return std::to_string(5 * p) + "ms"; }

std::string RefTimeText(int p) {
  // p steps of 51.2 ms; 512 * p is exact in tenths of milliseconds.
  return Format("%2.2fs", {static_cast<double>(512 * p) / 10000.0});
}

std::string RefKorrTimeText(int p) { return std::to_string(p) + "s"; }
std::string PlainText(int p) { return std::to_string(p); }
std::string PercentText(int p) { return std::to_string(p) + "%"; }
std::string OutTypText(int p) { return Item(OutTypItems, p); }
std::string NoNcText(int p) { return Item(NoNcItems, p); }
std::string ZyklenText(int p) { return Item(ZyklenItems, p); }

int FieldValue(const SetupField& field, std::span<const std::uint8_t, SetupBlockSize> cells) {
  const auto at = static_cast<std::size_t>(field.cell);
  switch (field.width) {
    case W::Byte:
      return cells[at];
    case W::Word:
      return BigEndian16(&cells[at]);
    case W::OutTypBits:
      return cells[at] & 0x03;
    case W::NoNcBit:
      return (cells[at] & OutputNcBit) != 0 ? 1 : 0;
  }
  return 0;
}

void StoreField(const SetupField& field, std::span<std::uint8_t, SetupBlockSize> cells,
                int value) {
  const auto at = static_cast<std::size_t>(field.cell);
  const auto low = static_cast<std::uint8_t>(value & 0xFF);
  switch (field.width) {
    case W::Byte:
    case W::OutTypBits:
      cells[at] = low;
      break;
    case W::Word:
      cells[at] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
      cells[at + 1] = low;
      break;
    case W::NoNcBit:
      if (value != 0) cells[at] = static_cast<std::uint8_t>(cells[at] | OutputNcBit);
      break;
  }
}

Corrected CorrectField(const SetupField& field, int value) {
  if (field.correction == SetupField::Correction::SwitchOnMinimum &&
      (value == 0 || value == 0xFFFF))
    return {DefaultRefStartMin, true};
  return {value, false};
}

std::array<std::uint8_t, SetupBlockSize> AsEdited(
    std::span<const std::uint8_t, SetupBlockSize> cells) {
  std::array<std::uint8_t, SetupBlockSize> edited{};
  std::copy(cells.begin(), cells.end(), edited.begin());
  for (const SetupField& field : SetupFields()) {
    const int value = CorrectField(field, FieldValue(field, cells)).value;
    if (field.isList())
      StoreField(field, edited, field.Contains(value) ? value : -1);
    else
      StoreField(field, edited, std::clamp(AsPosition(value), field.min, field.max));
  }
  return edited;
}

std::vector<std::string> OutOfRange(const Catalogue& catalogue,
                                    std::span<const std::uint8_t, SetupBlockSize> cells) {
  std::vector<std::string> lines;
  const std::array<std::uint8_t, SetupBlockSize> edited = AsEdited(cells);
  for (const SetupField& field : SetupFields()) {
    const int value = FieldValue(field, cells);
    if (CorrectField(field, value).corrected) continue;
    const long long sent = FieldValue(field, edited);
    if (field.isList() && !field.Contains(value))
      lines.push_back(Format(catalogue.Lookup("%s %d hat keinen Eintrag; gesendet als %d"),
                             {std::string(field.name), static_cast<long long>(value), sent}));
    else if (!field.isList() && !field.Contains(AsPosition(value)))
      lines.push_back(
          Format(catalogue.Lookup("%s %d liegt außerhalb von %d bis %d; gesendet als %d"),
                 {std::string(field.name), static_cast<long long>(value),
                  static_cast<long long>(field.min), static_cast<long long>(field.max), sent}));
  }
  return lines;
}

}  // namespace tq58
