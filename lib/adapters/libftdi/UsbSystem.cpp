#include "adapters/libftdi/UsbSystem.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <system_error>

#include "adapters/libftdi/DeviceIdentity.h"

namespace tq58 {

namespace fs = std::filesystem;

namespace {

// The first line of a small sysfs or procfs file; empty when it cannot be read.
std::string FirstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

std::string ThreeDigits(const std::string& number) {
  return std::string(number.size() < 3 ? 3 - number.size() : 0, '0') + number;
}

bool IsNumber(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The device's first interface, "1-3:1.0": its configuration number is the device's own.
fs::path FirstInterface(const fs::path& devices, const std::string& usbPath) {
  std::error_code ec;
  const std::string prefix = usbPath + ":";
  for (const fs::directory_entry& entry : fs::directory_iterator(devices, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(prefix) && name.ends_with(".0")) return entry.path();
  }
  return {};
}

// Every process but our own that has one of `paths` open, as "name (pid N)". Processes of
// other users hide their open files; they are not found.
std::vector<std::string> Holders(const UsbSystemRoots& roots, const std::vector<fs::path>& paths) {
  std::vector<std::string> holders;
  std::error_code ec;
  for (const fs::directory_entry& process : fs::directory_iterator(roots.proc, ec)) {
    const std::string pid = process.path().filename().string();
    if (!IsNumber(pid) || pid == std::to_string(roots.ownPid)) continue;
    std::error_code fdError;
    for (const fs::directory_entry& fd : fs::directory_iterator(process.path() / "fd", fdError)) {
      std::error_code linkError;
      const fs::path target = fs::read_symlink(fd.path(), linkError);
      if (linkError || std::find(paths.begin(), paths.end(), target) == paths.end()) continue;
      std::string name = FirstLine(process.path() / "comm");
      holders.push_back((name.empty() ? "a program" : name) + " (pid " + pid + ")");
      break;
    }
  }
  return holders;
}

}  // namespace

UsbSystemRoots SystemRoots() {
  UsbSystemRoots roots;
  roots.ownPid = static_cast<int>(getpid());
  return roots;
}

UsbDeviceUse ReadDeviceUse(const UsbSystemRoots& roots, std::uint8_t bus,
                           const std::vector<std::uint8_t>& ports) {
  UsbDeviceUse use;
  const std::string usbPath = UsbPathText(bus, ports);
  const fs::path device = roots.sysfsDevices / usbPath;
  const std::string busnum = FirstLine(device / "busnum"), devnum = FirstLine(device / "devnum");
  if (IsNumber(busnum) && IsNumber(devnum))
    use.node = (roots.dev / "bus" / "usb" / ThreeDigits(busnum) / ThreeDigits(devnum)).string();

  const fs::path interface = FirstInterface(roots.sysfsDevices, usbPath);
  std::error_code ec;
  if (!interface.empty()) {
    const fs::path driver = fs::read_symlink(interface / "driver", ec);
    if (!ec) use.driver = driver.filename().string();
    for (const fs::directory_entry& entry : fs::directory_iterator(interface, ec)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("tty") && name != "tty") use.tty = (roots.dev / name).string();
    }
  }

  std::vector<fs::path> paths;
  if (!use.tty.empty()) paths.emplace_back(use.tty);
  if (!use.node.empty()) paths.emplace_back(use.node);
  if (!paths.empty()) use.holders = Holders(roots, paths);
  return use;
}

std::vector<fs::path> UdevRuleFolders() {
  return {"/etc/udev/rules.d", "/run/udev/rules.d", "/usr/local/lib/udev/rules.d",
          "/usr/lib/udev/rules.d", "/lib/udev/rules.d"};
}

std::string FindAccessRule(const std::vector<fs::path>& folders) {
  // udev takes a rule file by its name from the first folder that has one: a link to
  // /dev/null there masks those of the same name further down.
  for (const fs::path& folder : folders) {
    std::error_code ec;
    const fs::path rule = folder / AccessRuleName;
    if (!fs::exists(fs::symlink_status(rule, ec))) continue;
    return fs::is_regular_file(rule, ec) && fs::file_size(rule, ec) > 0 ? rule.string() : "";
  }
  return {};
}

}  // namespace tq58
