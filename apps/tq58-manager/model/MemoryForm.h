/*
 * Lays out a dialog with one group for writing a byte to an address and one for reading a range of
 * addresses. The default member initialisers do the building: each one calls add or addUpDown and
 * keeps a reference to the control it returns. They run in declaration order, so a group must
 * stand before its children.
 */
#pragma once
// The memory editor dialog as data.

#include "model/Form.h"

namespace tq58 {

class MemoryForm : public Form {
 public:
  MemoryForm();

  GroupBox& gbWrite = add<GroupBox>("gbWrite", this, Rect{8, 8, 241, 113}, "WriteEEprom");
  Label& Label1 = add<Label>("Label1", &gbWrite, Rect{12, 24, 60, 16}, "Adress");
  Label& Label2 = add<Label>("Label2", &gbWrite, Rect{12, 56, 60, 16}, "Data");
  Edit& edAdress = add<Edit>("edAdress", &gbWrite, Rect{80, 20, 64, 24}, "0");
  // Uses edAdress for its place and its partner, so the edit has to be declared above it. The
  // other three up-downs are given 255 where this one has 248.
  UpDown& udAdress = addUpDown("udAdress", &gbWrite, edAdress.place(), edAdress, 0, 248, 0, true);
  Edit& edData = add<Edit>("edData", &gbWrite, Rect{80, 52, 64, 24}, "0");
  UpDown& udData = addUpDown("udData", &gbWrite, edData.place(), edData, 0, 255, 0, true);
  Button& bWrite = add<Button>("bWrite", &gbWrite, Rect{12, 82, 90, 26}, "Write");

  GroupBox& GroupBox1 = add<GroupBox>("GroupBox1", this, Rect{8, 128, 241, 113}, "ReadEEprom");
  Label& Label3 = add<Label>("Label3", &GroupBox1, Rect{12, 24, 60, 16}, "from");
  Label& Label4 = add<Label>("Label4", &GroupBox1, Rect{12, 56, 60, 16}, "to");
  Edit& edAdrStart = add<Edit>("edAdrStart", &GroupBox1, Rect{80, 20, 64, 24}, "0");
  UpDown& udAdrStart =
      addUpDown("udAdrStart", &GroupBox1, edAdrStart.place(), edAdrStart, 0, 255, 0, true);
  Edit& edAdrEnd = add<Edit>("edAdrEnd", &GroupBox1, Rect{80, 52, 64, 24}, "0");
  UpDown& udAdrEnd = addUpDown("udAdrEnd", &GroupBox1, edAdrEnd.place(), edAdrEnd, 0, 255, 0, true);
  Button& bRead = add<Button>("bRead", &GroupBox1, Rect{12, 82, 90, 26}, "Read");
};

}  // namespace tq58
