#pragma once
// What the device library's operations return, and take.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>
#include <string>

#include "../../link/Protocol.h"

namespace tq58 {

using SetupCells = std::array<std::uint8_t, 32>;

// The device's version and what it asks of the program.
struct VersionInfo {
  std::uint8_t firmware = 0;  // 13 for V1.3
  std::uint16_t deviceId = 0;
  std::uint8_t required = 0;  // the program version the device asks for
  bool compatible() const;
};

// A good read-out: the setup block, the live values, the whole reply and whose it is.
struct ReadOutData {
  std::uint32_t portId = 0;
  std::uint16_t deviceId = 0;
  SetupCells setup{};
  ReadOutReply live{};
  std::array<std::uint8_t, ReadOutReplySize> reply{};
};

// The setup block as the last good read-out brought it from a device, verify-only read-outs
// included: what the device holds as far as the program knows.
struct ReadOutSetup {
  bool valid = false;
  std::uint32_t portId = 0;  // the adapter it came through
  std::uint16_t deviceId = 0;
  SetupCells cells{};
  // The whole reply: the setup block, then the live values.
  std::array<std::uint8_t, ReadOutReplySize> reply{};
};

struct ReadOutOptions {
  bool quiet = false;       // no line announcing the read-out
  bool verifyOnly = false;  // a read-back: the client's editor keeps what it shows
};

struct ConnectOptions {
  // After the connect frame: the version query and a quiet read-out.
  bool readAll = true;
};

struct Connection {
  std::uint16_t deviceId = 0;
  // What the version query found, when it found something (its failure does not fail the
  // connect: it is informative only).
  std::optional<VersionInfo> version;
  std::optional<ReadOutData> readOut;
};

// A cell the read-back after a transfer found other than it was sent.
struct CellMismatch {
  std::uint8_t cell = 0;
  std::uint8_t sent = 0;
  std::uint8_t read = 0;
};

struct Transferred {
  int attempts = 0;  // 1 when the first attempt was verified
  // A transfer that failed on a mismatch (Result::learned): the cells its last read-back found
  // different, in their order.
  std::vector<CellMismatch> mismatches{};
};

// Where a backup of a device's setup went, or why there is none.
struct BackupResult {
  bool saved = false;
  std::string text;  // the file when saved, the reason otherwise
};
// What a write does when the setup cannot be kept before it: ask the client's policy, refuse,
// or write anyway.
enum class WithoutBackup { Ask, Refuse, Write };
// Keeps a device's setup before it is overwritten; the client installs one.
using BackupHook = std::function<BackupResult(std::uint16_t deviceId, const SetupCells& cells)>;

}  // namespace tq58
