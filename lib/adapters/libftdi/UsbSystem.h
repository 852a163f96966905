#pragma once
// What Linux tells about a USB device beyond libusb, read from sysfs and procfs without opening
// the device: the kernel driver on its first interface and the tty it offers, the device node,
// the programs that have either open; and whether the udev rule for the adapters is installed.
// Every root is a parameter, so that the tests lay out a tree of their own.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "adapters/libftdi/UsbBackend.h"

namespace tq58 {

inline constexpr char AccessRuleName[] = "60-tq58-ftdi.rules";

struct UsbSystemRoots {
  std::filesystem::path sysfsDevices = "/sys/bus/usb/devices";
  std::filesystem::path proc = "/proc";
  // Where the tty and the device node are named from.
  std::filesystem::path dev = "/dev";
  // This program's own process, never reported as another program; 0: none.
  int ownPid = 0;
};

// The roots of this machine, ownPid this process.
UsbSystemRoots SystemRoots();

// The device at bus/ports ("1-3.2" in sysfs).
UsbDeviceUse ReadDeviceUse(const UsbSystemRoots& roots, std::uint8_t bus,
                           const std::vector<std::uint8_t>& ports);

// The folders udev reads its rules from, those of the administrator first.
std::vector<std::filesystem::path> UdevRuleFolders();

// The first of `folders` that holds the rule, as the rule's path; empty when none does.
std::string FindAccessRule(const std::vector<std::filesystem::path>& folders);

}  // namespace tq58
