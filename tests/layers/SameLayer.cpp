// Compiles: the link layer sees its own headers and those of the layers below it.
#include "link/Link.h"
#include "locale/Format.h"

int SameLayerProbe() { return tq58::AdapterBaudRate; }
