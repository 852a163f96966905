#pragma once
// What the device holds as the program sees it: the setup block (setup/SetupBlock.h) and the
// read-out reply that carries it with the live values (link/Protocol.h).

#include "link/Protocol.h"
#include "setup/SetupBlock.h"
