#pragma once
// The setup editor lies with the window model now; its old place still leads there.
#include "app/SetupEditor.h"
