#pragma once
// The named fields of the setup block as data, once: where each lives in the cells, how it is
// decoded, the editor's range and its control's first position, the items of its list, how it
// reads in its unit, and how a value the device cannot use is corrected before it is shown.
// The editor's controls are made from it, the image goes into them and back field by field in
// its order, and whatever shows, compares or checks a setup by field uses it.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tq58/Gettext.h"
#include "tq58/SetupBlock.h"

namespace tq58 {

// Display texts of the editor for a position p.
std::string MinTimeText(int p);     // "Keine Mindestzeit", "5ms"...
std::string PulseWidthText(int p);  // "4.6us"...
std::string WTminText(int p);       // "0ms"...
std::string RefTimeText(int p);     // "0.05s"...
std::string RefKorrTimeText(int p); // "1s"...
std::string PlainText(int p);       // "17"
std::string PercentText(int p);     // "40%"
std::string OutTypText(int p);      // "PNP"; a value without an item as its number
std::string NoNcText(int p);
std::string ZyklenText(int p);

// The items of the editor's lists (message identifiers; the window translates them).
inline constexpr const char* OutTypItems[] = {"Aus", "PNP", "NPN", "Push-Pull"};
inline constexpr const char* NoNcItems[] = {"Schließer NO", "Öffner NC"};
inline constexpr const char* ZyklenItems[] = {"Direkt",     "32ms [2]",   "64ms [4]", "128ms [8]",
                                              "256ms [16]", "512ms [32]", "1s [64]"};

// The switch-on minimum the device needs; 0 and 0xFFFF are cells never written.
inline constexpr int DefaultRefStartMin = 400;

struct SetupField {
  const char* name;     // the field's name, as in the read-out report
  const char* control;  // the editor's control: an up-down "ud…" or a list "cb…"
  int cell;             // its (first) cell
  enum class Width {
    Byte,        // one cell
    Word,        // two cells, high byte first
    OutTypBits,  // bits 0-1 of the cell; written as the whole cell, the bits above cleared
    NoNcBit,     // bit 2 of the same cell; set after OutTypBits has written it
  } width;
  int min, max;  // the editor's range; a value beyond it shows as the nearest bound
  int initial;   // the control's position before anything is shown; a list has none (-1)
  std::span<const char* const> items;  // a list's items; empty for an up-down
  enum class Edit {
    None,     // a list: no edit
    Follows,  // the edit shows the up-down's position as a number
    Handler,  // the edit shows `text` of the position, written by the up-down's click handler
  } edit;
  enum class Correction { None, SwitchOnMinimum } correction;
  // The value in its unit ("5ms", "40%", "PNP"); from the decoded value.
  std::string (*text)(int value);

  bool isList() const { return !items.empty(); }
  bool Contains(int value) const { return min <= value && value <= max; }
};

namespace setupfield {
using W = SetupField::Width;
using E = SetupField::Edit;
using C = SetupField::Correction;
inline constexpr std::span<const char* const> NoItems{};
inline constexpr SetupField Table[] = {
    {"OutTyp", "cbOutTyp", cell::OutTyp, W::OutTypBits, 0, 3, -1, OutTypItems, E::None, C::None,
     OutTypText},
    {"OutputNONC", "cbOutputNONC", cell::OutTyp, W::NoNcBit, 0, 1, -1, NoNcItems, E::None, C::None,
     NoNcText},
    {"MinTime", "udMinTime", cell::MinTime, W::Byte, 0, 250, 1, NoItems, E::Handler, C::None,
     MinTimeText},
    {"On", "udOn", cell::On, W::Byte, 0, 35, 1, NoItems, E::Handler, C::None, PulseWidthText},
    {"W1Min", "udW1Min", cell::W1Min, W::Byte, 0, 100, 1, NoItems, E::Follows, C::None,
     PercentText},
    {"W1Max", "udW1Max", cell::W1Max, W::Byte, 0, 100, 1, NoItems, E::Follows, C::None,
     PercentText},
    {"W2Min", "udW2Min", cell::W2Min, W::Byte, 0, 100, 1, NoItems, E::Follows, C::None,
     PercentText},
    {"W2Max", "udW2Max", cell::W2Max, W::Byte, 0, 100, 1, NoItems, E::Follows, C::None,
     PercentText},
    {"W3Min", "udW3Min", cell::W3Min, W::Byte, 0, 100, 1, NoItems, E::Follows, C::None,
     PercentText},
    {"W3Max", "udW3Max", cell::W3Max, W::Byte, 0, 100, 1, NoItems, E::Follows, C::None,
     PercentText},
    {"W1Hyst", "udW1Hyst", cell::W1Hyst, W::Byte, 4, 80, 4, NoItems, E::Follows, C::None,
     PlainText},
    {"W2Hyst", "udW2Hyst", cell::W2Hyst, W::Byte, 4, 80, 4, NoItems, E::Follows, C::None,
     PlainText},
    {"W3Hyst", "udW3Hyst", cell::W3Hyst, W::Byte, 4, 80, 4, NoItems, E::Follows, C::None,
     PlainText},
    {"WTmin", "udWTmin", cell::WTmin, W::Byte, 0, 250, 1, NoItems, E::Handler, C::None, WTminText},
    {"RefTime", "udRefTime", cell::RefTime, W::Byte, 0, 250, 1, NoItems, E::Handler, C::None,
     RefTimeText},
    {"RefKorrTime", "udRefKorrTime", cell::RefKorrTime, W::Byte, 0, 250, 1, NoItems, E::Handler,
     C::None, RefKorrTimeText},
    {"RefKorrWindow", "udRefKorrWindow", cell::RefKorrWindow, W::Byte, 0, 250, 1, NoItems,
     E::Follows, C::None, PlainText},
    {"RefStartMin", "udRefStartMin", cell::RefStartMin, W::Word, 0, 1023, 1, NoItems, E::Follows,
     C::SwitchOnMinimum, PlainText},
    {"Zyklen", "cbZyklen", cell::Zyklen, W::Byte, 0, 6, -1, ZyklenItems, E::None, C::None,
     ZyklenText},
    {"DAC_Min", "udDAC_Min", cell::DAC_Min, W::Word, 0, 1023, 1, NoItems, E::Follows, C::None,
     PlainText},
    {"DAC_Max", "udDAC_Max", cell::DAC_Max, W::Word, 0, 1023, 1, NoItems, E::Follows, C::None,
     PlainText},
    {"DACMinDiff", "udDACMinDiff", cell::DACMinDiff, W::Word, 0, 1023, 1, NoItems, E::Follows,
     C::None, PlainText},
};

// The field of that name; a name not in the table does not compile where the result is needed
// as a constant.
constexpr const SetupField& Named(std::string_view name) {
  for (const SetupField& field : Table)
    if (name == field.name) return field;
  throw "no setup field of that name";
}
}  // namespace setupfield

// Every field, in cell order: the order in which the editor shows the image and writes it back.
constexpr std::span<const SetupField> SetupFields() { return setupfield::Table; }

// The three switching windows' bounds, window 1 first.
struct WindowFields {
  const SetupField& min;
  const SetupField& max;
};
inline constexpr std::array<WindowFields, 3> Windows = {{
    {setupfield::Named("W1Min"), setupfield::Named("W1Max")},
    {setupfield::Named("W2Min"), setupfield::Named("W2Max")},
    {setupfield::Named("W3Min"), setupfield::Named("W3Max")},
}};

// The field's value decoded from the 32 cells of a setup block.
int FieldValue(const SetupField& field, std::span<const std::uint8_t, SetupBlockSize> cells);
// Writes a value (a position or a list's item number; -1 for none) into the cells as the editor
// does: its low byte, or high and low byte, or the output bits. Fields sharing cell 0 are
// written in table order.
void StoreField(const SetupField& field, std::span<std::uint8_t, SetupBlockSize> cells,
                int value);
// A value the device cannot use, replaced by the one the editor shows instead; the same value
// when it needs no correction.
struct Corrected {
  int value;
  bool corrected;
};
Corrected CorrectField(const SetupField& field, int value);

// The block as the editor turns it into what a transfer sends: each field corrected, brought
// into its range (a list's value beyond its items becomes none), written back in table order.
// Cells without a field are kept.
std::array<std::uint8_t, SetupBlockSize> AsEdited(std::span<const std::uint8_t, SetupBlockSize> cells);
// One line for each field whose value lies outside the editor's range or has no item, with
// the value it goes out as, in the catalogue's language: "W1Hyst 2 lies outside 4 to 80; sent
// as 4". A value that is corrected is not named here: the correction says so itself.
std::vector<std::string> OutOfRange(const Catalogue& catalogue,
                                    std::span<const std::uint8_t, SetupBlockSize> cells);

}  // namespace tq58
