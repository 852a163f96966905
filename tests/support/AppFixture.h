#pragma once
// An App over the recording adapter double, a scripted host and the virtual clock, with
// helpers to build device replies.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "state/App.h"
#include "support/FakeAdapters.h"
#include "support/ScriptedHost.h"

namespace tq58::test {

using Bytes = std::vector<std::uint8_t>;

// A 56-byte read-out reply with a correct checksum.
struct ReplyBuilder {
  std::array<std::uint8_t, 56> b{};
  ReplyBuilder();  // a plausible setup block and values
  ReplyBuilder& Cell(int n, std::uint8_t v) {
    b[static_cast<std::size_t>(n)] = v;
    return *this;
  }
  ReplyBuilder& Word(int at, std::uint16_t v) {
    b[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(v >> 8);
    b[static_cast<std::size_t>(at) + 1] = static_cast<std::uint8_t>(v & 0xFF);
    return *this;
  }
  ReplyBuilder& State(std::uint8_t bits) { return Cell(50, bits); }
  Bytes Good() const;       // checksum right
  Bytes BadChecksum() const;  // checksum off by one
};

// A 5-byte connect or version reply; the checksum is the sum of the first four.
Bytes FiveByteReply(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3);

class AppFixture : public ::testing::Test {
 protected:
  AppFixture() { ftd.adapters = {FakeAdapterEntry{}}; }

  std::vector<std::string> Log() const { return app.form.Memo1.lines(); }
  // The log lines from index 'from' on.
  std::vector<std::string> LogFrom(std::size_t from) const;

  VirtualClock clock;
  FakeAdapters ftd{clock};
  ScriptedHost host;
  App app{ftd, host, clock};
};

inline const Bytes ReadOutFrame{0xDD, 0xFF, 0xDC};
inline const Bytes VersionFrame{0x02, 0xFF, 0x01};
inline const Bytes ConnectFrame{0xF0, 0xFF, 0xEF};

}  // namespace tq58::test
