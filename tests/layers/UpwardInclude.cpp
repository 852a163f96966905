// Must not compile: the link layer reaching up into the device operations.
#include "device/Operations.h"

int UpwardIncludeProbe() { return 0; }
