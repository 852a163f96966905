#include "device/SetupFields.h"

#include <array>

#include "device/DeviceImage.h"
#include "device/SetupEditor.h"

namespace tq58 {

namespace {

using W = SetupField::Width;

std::string Plain(int v) { return std::to_string(v); }
std::string Percent(int v) { return std::to_string(v) + "%"; }

// The items of the editor's lists; a value without an item shows as its number.
template <std::size_t N>
std::string Item(const std::array<const char*, N>& items, int v) {
  return v >= 0 && static_cast<std::size_t>(v) < N ? items[static_cast<std::size_t>(v)]
                                                    : std::to_string(v);
}
std::string OutTypText(int v) {
  return Item(std::array{"Aus", "PNP", "NPN", "Push-Pull"}, v);
}
std::string NoNcText(int v) { return Item(std::array{"Schließer NO", "Öffner NC"}, v); }
std::string ZyklenText(int v) {
  return Item(std::array{"Direkt", "32ms [2]", "64ms [4]", "128ms [8]", "256ms [16]",
                         "512ms [32]", "1s [64]"},
              v);
}

constexpr SetupField Fields[] = {
    {"OutTyp", cell::OutTyp, W::OutTypBits, OutTypText},
    {"OutputNONC", cell::OutTyp, W::NoNcBit, NoNcText},
    {"MinTime", cell::MinTime, W::Byte, MinTimeText},
    {"On", cell::On, W::Byte, PulseWidthText},
    {"W1Min", 3, W::Byte, Percent},
    {"W1Max", 4, W::Byte, Percent},
    {"W2Min", 5, W::Byte, Percent},
    {"W2Max", 6, W::Byte, Percent},
    {"W3Min", 7, W::Byte, Percent},
    {"W3Max", 8, W::Byte, Percent},
    {"W1Hyst", 9, W::Byte, Plain},
    {"W2Hyst", 10, W::Byte, Plain},
    {"W3Hyst", 11, W::Byte, Plain},
    {"WTmin", cell::WTmin, W::Byte, WTminText},
    {"RefTime", cell::RefTime, W::Byte, RefTimeText},
    {"RefKorrTime", cell::RefKorrTime, W::Byte, RefKorrTimeText},
    {"RefKorrWindow", cell::RefKorrWindow, W::Byte, Plain},
    {"RefStartMin", cell::RefStartMin, W::Word, Plain},
    {"Zyklen", cell::Zyklen, W::Byte, ZyklenText},
    {"DAC_Min", cell::DAC_Min, W::Word, Plain},
    {"DAC_Max", cell::DAC_Max, W::Word, Plain},
    {"DACMinDiff", cell::DACMinDiff, W::Word, Plain},
};

}  // namespace

std::span<const SetupField> SetupFields() { return Fields; }

int FieldValue(const SetupField& field, std::span<const std::uint8_t, 32> cells) {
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

}  // namespace tq58
