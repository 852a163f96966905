#pragma once
// Connecting to the device and leaving it: the restart into its configuration mode with the
// connect frame (and, when asked for, the version and a read-out), the restart back into its
// operating mode, and the version query.

#include "tq58/Device.h"
#include "tq58/Result.h"

namespace tq58 {

// The device restarted into its configuration mode and connected; then, with readAll, the
// version query and a quiet read-out. Failed when the device does not answer the connect
// frame as it should, or when the read-out fails (then what was learned before it, the device
// ID and the version, comes with the failure: Result::learned).
Result<Connection> Connect(Device& device, ConnectOptions options = {});

// Restarts the device into its operating mode. Nothing answers it.
Result<Done> Disconnect(Device& device);

// Ok when the device answered with a good checksum, whether or not it fits this program.
Result<VersionInfo> QueryVersion(Device& device);

}  // namespace tq58
