// A bench of emulated adapters for a program that knows nothing of them: makes the emulated
// USB bus with FT232R adapters, each with a simulated TQ58 behind it, and runs the program on
// it under umockdev's preload library (which this program runs under too), so that libusb and libftdi1 in the program (tq58ctl, or
// the end-to-end cases that start it) find the adapters as real ones. Exits with the program's
// status.
//   tq58_usb_bench [--adapters N] [--ftx] -- PROGRAM [ARGUMENTS...]
// The adapters' serial numbers are TQ58USB1, TQ58USB2, ...; TQ58_TEST_PORT is set to the first
// one's port ID (whatever it was), and TQ58_USB_BENCH_PORTS lists them all.

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "UnderPreload.h"
#include "UsbEmulator.h"
#include "link/PortId.h"

namespace {

int Usage(const char* self) {
  std::fprintf(stderr, "usage: %s [--adapters N] [--ftx] -- PROGRAM [ARGUMENTS...]\n", self);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // The testbed's uevents go through libudev, which must see the emulated sysfs too.
  tq58::usbemu::RunUnderPreload(argv);
  int adapters = 2;
  bool ftx = false;
  int first = argc;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") {
      first = i + 1;
      break;
    }
    if (arg == "--adapters" && i + 1 < argc) {
      adapters = std::atoi(argv[++i]);
    } else if (arg == "--ftx") {
      ftx = true;
    } else {
      return Usage(argv[0]);
    }
  }
  if (first >= argc || adapters < 0 || adapters > 16) return Usage(argv[0]);

  // The bus first: umockdev sets UMOCKDEV_DIR in this process's environment for the child.
  tq58::usbemu::UsbEmulator usb;
  std::string ports;
  for (int i = 0; i < adapters; ++i) {
    tq58::usbemu::ChipConfig config;
    config.kind = ftx ? tq58::usbemu::ChipKind::FtX : tq58::usbemu::ChipKind::Ft232R;
    config.serial = "TQ58USB" + std::to_string(i + 1);
    usb.Add(config);
    ports += (ports.empty() ? "" : " ") + std::to_string(tq58::PortIdFromText(*config.serial));
  }
  setenv("TQ58_USB_BENCH_PORTS", ports.c_str(), 1);
  if (adapters > 0)
    setenv("TQ58_TEST_PORT", std::to_string(tq58::PortIdFromText("TQ58USB1")).c_str(), 1);

  const pid_t child = fork();
  if (child < 0) {
    std::perror("fork");
    return 2;
  }
  if (child == 0) {
    execvp(argv[first], argv + first);
    std::fprintf(stderr, "%s: cannot run %s: %s\n", argv[0], argv[first], std::strerror(errno));
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  std::fprintf(stderr, "%s: %s ended by signal %d\n", argv[0], argv[first], WTERMSIG(status));
  return 128 + WTERMSIG(status);
}
