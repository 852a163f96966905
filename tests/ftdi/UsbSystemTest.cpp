// What sysfs and procfs tell about an adapter, and where the udev rule is found, on trees laid
// out in a temporary folder as Linux lays them out.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "adapters/libftdi/UsbSystem.h"

namespace tq58::test {
namespace {

namespace fs = std::filesystem;

class UsbSystemTest : public ::testing::Test {
 protected:
  UsbSystemTest() {
    root = fs::temp_directory_path() /
           ("tq58-usbsystem-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root);
    roots.sysfsDevices = root / "sys";
    roots.proc = root / "proc";
    roots.dev = "/dev";
    roots.ownPid = 100;
  }
  ~UsbSystemTest() override { fs::remove_all(root); }

  void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
  }
  void Link(const fs::path& link, const fs::path& target) {
    fs::create_directories(link.parent_path());
    fs::create_symlink(target, link);
  }
  // A process with `comm` that has `target` open as file descriptor `fd`.
  void Process(int pid, const std::string& comm, int fd, const fs::path& target) {
    const fs::path dir = roots.proc / std::to_string(pid);
    Write(dir / "comm", comm + "\n");
    Link(dir / "fd" / std::to_string(fd), target);
  }
  // An FTDI adapter at `path` on bus 1 as device `devnum`, with ftdi_sio and its tty.
  void Adapter(const std::string& path, int devnum, const std::string& tty) {
    Write(roots.sysfsDevices / path / "busnum", "1\n");
    Write(roots.sysfsDevices / path / "devnum", std::to_string(devnum) + "\n");
    const fs::path interface = roots.sysfsDevices / (path + ":1.0");
    Link(interface / "driver", "../../../../bus/usb/drivers/ftdi_sio");
    fs::create_directories(interface / tty);
  }

  fs::path root;
  UsbSystemRoots roots;
};

TEST_F(UsbSystemTest, TheDriverItsTtyTheNodeAndWhoHasThemOpen) {
  Adapter("1-3", 5, "ttyUSB0");
  Adapter("1-3.2", 9, "ttyUSB1");  // on a hub behind the first: not to be confused with it
  Process(4242, "minicom", 3, "/dev/ttyUSB0");
  Process(77, "tq58-manager", 12, "/dev/bus/usb/001/005");
  Process(100, "tq58ctl", 4, "/dev/ttyUSB0");  // ourselves
  Process(300, "picocom", 3, "/dev/ttyUSB1");
  Process(301, "bash", 0, "/dev/pts/1");
  Write(roots.proc / "self" / "comm", "tq58ctl\n");

  UsbDeviceUse use = ReadDeviceUse(roots, 1, {3});
  EXPECT_EQ(use.driver, "ftdi_sio");
  EXPECT_EQ(use.tty, "/dev/ttyUSB0");
  EXPECT_EQ(use.node, "/dev/bus/usb/001/005");
  std::sort(use.holders.begin(), use.holders.end());
  EXPECT_EQ(use.holders, (std::vector<std::string>{"minicom (pid 4242)", "tq58-manager (pid 77)"}));

  const UsbDeviceUse behindHub = ReadDeviceUse(roots, 1, {3, 2});
  EXPECT_EQ(behindHub.tty, "/dev/ttyUSB1");
  EXPECT_EQ(behindHub.node, "/dev/bus/usb/001/009");
  EXPECT_EQ(behindHub.holders, std::vector<std::string>{"picocom (pid 300)"});
}

TEST_F(UsbSystemTest, AnAdapterWithoutDriverOrAnythingKnownAboutIt) {
  Write(roots.sysfsDevices / "2-1" / "busnum", "2\n");
  Write(roots.sysfsDevices / "2-1" / "devnum", "14\n");
  fs::create_directories(roots.sysfsDevices / "2-1:1.0");
  const UsbDeviceUse bare = ReadDeviceUse(roots, 2, {1});
  EXPECT_EQ(bare.driver, "");
  EXPECT_EQ(bare.tty, "");
  EXPECT_EQ(bare.node, "/dev/bus/usb/002/014");
  EXPECT_TRUE(bare.holders.empty());

  // No sysfs or procfs at all (a container): nothing is known, nothing fails.
  roots.sysfsDevices = root / "none";
  roots.proc = root / "none";
  const UsbDeviceUse nothing = ReadDeviceUse(roots, 2, {1});
  EXPECT_EQ(nothing.driver, "");
  EXPECT_EQ(nothing.node, "");
  EXPECT_TRUE(nothing.holders.empty());
}

TEST_F(UsbSystemTest, TheRuleIsFoundWhereUdevTakesItFrom) {
  const std::vector<fs::path> folders{root / "etc", root / "run", root / "usr"};
  for (const fs::path& folder : folders) fs::create_directories(folder);
  EXPECT_EQ(FindAccessRule(folders), "");

  const fs::path packaged = root / "usr" / AccessRuleName;
  Write(packaged, "SUBSYSTEM==\"usb\"\n");
  EXPECT_EQ(FindAccessRule(folders), packaged.string());

  const fs::path own = root / "etc" / AccessRuleName;
  Write(own, "SUBSYSTEM==\"usb\"\n");
  EXPECT_EQ(FindAccessRule(folders), own.string());

  // A link to /dev/null in a folder read first masks the rule of the same name.
  fs::remove(own);
  Link(root / "run" / AccessRuleName, "/dev/null");
  EXPECT_EQ(FindAccessRule(folders), "");
}

}  // namespace
}  // namespace tq58::test
