// A bench of emulated adapters for a program that knows nothing of them: makes the emulated
// USB bus with FT232R adapters, each with a simulated TQ58 behind it, and runs the program on
// it under umockdev's preload library (which this program runs under too), so that libusb and
// libftdi1 in the program (tq58ctl, or the end-to-end cases that start it) find the adapters
// as real ones. Exits with the program's status, or 3 when the program's libusb made a request
// the emulator does not know.
//   tq58_usb_bench [--adapters N] [--ftx] [--out K] [--eeprom K=STATE] [--step STEP]...
//                  -- PROGRAM [ARGUMENTS...]
// The adapters' serial numbers are TQ58USB1, TQ58USB2, ...; TQ58_TEST_PORT is set to the first
// one's port ID (whatever it was), and TQ58_USB_BENCH_PORTS lists them all.
//   --out K          adapter K (from 1) starts unplugged
//   --eeprom K=S     adapter K's EEPROM: blank, badsum, or txden (CBUS2 is TXDEN, not GPIO)
//   --step S         after the program has started, one after another:
//                    line      wait for the program's next line on standard output
//                    scans:N   wait until the program has scanned the bus N times in all (it
//                              has read adapter 1's serial number N times)
//                    plug:K    plug adapter K in
//                    unplug:K  pull adapter K out
// The program's standard output passes through this program's.

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "UnderPreload.h"
#include "UsbEmulator.h"
#include "tq58/PortId.h"

namespace {

using tq58::usbemu::ChipConfig;
using tq58::usbemu::EepromState;
using tq58::usbemu::UsbEmulator;

int Usage(const char* self) {
  std::fprintf(stderr,
               "usage: %s [--adapters N] [--ftx] [--out K] [--eeprom K=blank|badsum|txden] "
               "[--step line|scans:N|plug:K|unplug:K]... -- PROGRAM [ARGUMENTS...]\n",
               self);
  return 2;
}

// The program's standard output, line by line, passed on.
class Output {
 public:
  explicit Output(int fd) : fd_(fd) {}
  // Passes on what comes up to and including the next line end; false at the end.
  bool NextLine() {
    char c = 0;
    for (;;) {
      const ssize_t n = read(fd_, &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      std::fputc(c, stdout);
      if (c == '\n') {
        std::fflush(stdout);
        return true;
      }
    }
  }

 private:
  int fd_;
};

bool Step(const std::string& step, UsbEmulator& usb, Output& output) {
  const std::size_t colon = step.find(':');
  const std::string what = step.substr(0, colon);
  const int n = colon == std::string::npos ? 0 : std::atoi(step.c_str() + colon + 1);
  if (what == "line") return output.NextLine();
  if (what == "scans") return usb.WaitForSerialReads(0, n);
  if (what == "plug" && n >= 1) {
    usb.Plug(n - 1);
    return true;
  }
  if (what == "unplug" && n >= 1) {
    usb.Unplug(n - 1);
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // The testbed's uevents go through libudev, which must see the emulated sysfs too.
  tq58::usbemu::RunUnderPreload(argv);
  int adapters = 2;
  bool ftx = false;
  std::set<int> out;
  std::vector<std::pair<int, std::string>> eeproms;
  std::vector<std::string> steps;
  int first = argc;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool more = i + 1 < argc;
    if (arg == "--") {
      first = i + 1;
      break;
    }
    if (arg == "--adapters" && more) {
      adapters = std::atoi(argv[++i]);
    } else if (arg == "--ftx") {
      ftx = true;
    } else if (arg == "--out" && more) {
      out.insert(std::atoi(argv[++i]));
    } else if (arg == "--eeprom" && more) {
      const std::string value = argv[++i];
      const std::size_t equals = value.find('=');
      if (equals == std::string::npos) return Usage(argv[0]);
      eeproms.emplace_back(std::atoi(value.c_str()), value.substr(equals + 1));
    } else if (arg == "--step" && more) {
      steps.emplace_back(argv[++i]);
    } else {
      return Usage(argv[0]);
    }
  }
  if (first >= argc || adapters < 0 || adapters > 16) return Usage(argv[0]);

  // The bus first: umockdev sets UMOCKDEV_DIR in this process's environment for the child.
  UsbEmulator usb;
  std::string ports;
  for (int i = 0; i < adapters; ++i) {
    ChipConfig config;
    config.kind = ftx ? tq58::usbemu::ChipKind::FtX : tq58::usbemu::ChipKind::Ft232R;
    config.serial = "TQ58USB" + std::to_string(i + 1);
    for (const auto& [adapter, state] : eeproms) {
      if (adapter != i + 1) continue;
      if (state == "blank") {
        config.eeprom = EepromState::Blank;
      } else if (state == "badsum") {
        config.eeprom = EepromState::BadChecksum;
      } else if (state == "txden" && !ftx) {
        config.cbus = std::array<std::uint8_t, 4>{
            tq58::usbemu::Ft232rCbusTxLed, tq58::usbemu::Ft232rCbusRxLed,
            tq58::usbemu::Ft232rCbusTxden, tq58::usbemu::Ft232rCbusIoMode};
      } else {
        return Usage(argv[0]);
      }
    }
    usb.Add(config, out.count(i + 1) == 0);
    ports += (ports.empty() ? "" : " ") + std::to_string(tq58::PortIdFromText(*config.serial));
  }
  setenv("TQ58_USB_BENCH_PORTS", ports.c_str(), 1);
  if (adapters > 0)
    setenv("TQ58_TEST_PORT", std::to_string(tq58::PortIdFromText("TQ58USB1")).c_str(), 1);

  int pipeFds[2];
  if (pipe(pipeFds) != 0) {
    std::perror("pipe");
    return 2;
  }
  std::fflush(stdout);
  const pid_t child = fork();
  if (child < 0) {
    std::perror("fork");
    return 2;
  }
  if (child == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    execvp(argv[first], argv + first);
    std::fprintf(stderr, "%s: cannot run %s: %s\n", argv[0], argv[first], std::strerror(errno));
    _exit(127);
  }
  close(pipeFds[1]);
  Output output(pipeFds[0]);
  bool stepsDone = true;
  for (const std::string& step : steps) {
    if (!Step(step, usb, output)) {
      std::fprintf(stderr, "%s: step %s did not come about\n", argv[0], step.c_str());
      stepsDone = false;
      kill(child, SIGTERM);
      break;
    }
  }
  while (output.NextLine()) {
  }
  close(pipeFds[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!stepsDone) return 2;
  // Every request the program's libusb made must be one the emulator knows.
  const std::vector<unsigned long> unknown = usb.UnknownRequests();
  for (const unsigned long request : unknown)
    std::fprintf(stderr, "%s: the emulated adapters do not know usbdevfs request 0x%lx\n",
                 argv[0], request);
  if (!unknown.empty()) return 3;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  std::fprintf(stderr, "%s: %s ended by signal %d\n", argv[0], argv[first], WTERMSIG(status));
  return 128 + WTERMSIG(status);
}
