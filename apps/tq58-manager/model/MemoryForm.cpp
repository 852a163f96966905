#include "model/MemoryForm.h"

namespace tq58 {

MemoryForm::MemoryForm() : Form("Form2", 257, 249, "EEprom") {
  setColour(Colour::BtnFace);
  setVisible(false);  // shown by the service console
}

}  // namespace tq58
