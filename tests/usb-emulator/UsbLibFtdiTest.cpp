// The real backend, LibFtdi over MakeLibUsbBackend(), through libusb and libftdi1 against
// adapters emulated at the USB level: nothing above libusb is a model. LibFtdi runs on the
// emulator's clock, so a wait of the program moves the chip's time instead of taking real
// time. Each case makes its own bus; ctest runs each in a process of its own, as umockdev's
// limit on failed opens of an emulated node per process asks.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "UsbEmulator.h"
#include "adapters/libftdi/AdapterDiagnosis.h"
#include "adapters/libftdi/LibFtdi.h"
#include "adapters/libftdi/LibUsbBackend.h"
#include "tq58/Connection.h"
#include "tq58/Device.h"
#include "tq58/PortId.h"
#include "tq58/ReadOut.h"

namespace tq58::usbemu {
namespace {

// With no serial the adapter can be told apart only by its port, as the "usb:1-3" case below does.
// An FT232R keeps the product text that ChipConfig starts with; an FT-X gets its own here.
ChipConfig Chip(std::optional<std::string> serial, ChipKind kind = ChipKind::Ft232R) {
  ChipConfig config;
  config.kind = kind;
  config.serial = std::move(serial);
  if (kind == ChipKind::FtX) config.product = "FT230X Basic UART";
  return config;
}

// Shared by the tests below. Member order matters: usb must exist before ftd, which is built on
// its clock, and since members are destroyed in reverse, ftd is gone before the stream and the bus
// it was given.
class UsbLibFtdi : public ::testing::Test {
 protected:
  // The bus before libusb starts: LibFtdi starts it with its first scan.
  UsbEmulator usb;
  std::ostringstream diagnostics;
  LibFtdi ftd{usb.Clock(), MakeLibUsbBackend(), &diagnostics};

  // Adds the adapter and opens it at 2400 baud. It becomes adapter 0, the number the tests use, as
  // long as the test has added none before it. A failed open is reported but does not stop the
  // test, so the caller still has to assert on the pointer before using it.
  std::unique_ptr<OpenPort> OpenOnly(const std::string& serial) {
    usb.Add(Chip(serial));
    std::unique_ptr<OpenPort> port = ftd.Open(PortIdFromText(serial), 2400);
    EXPECT_NE(port, nullptr) << diagnostics.str();
    return port;
  }
  // Picks the vendor requests with one request code out of the chip's record, oldest first. The
  // result is a copy, so it stays valid once With has released the lock. Do not call ftd or a port
  // inside such a lambda: the ioctl they cause is answered on another thread under the same lock,
  // and neither side would get further.
  std::vector<VendorRequest> Requests(int adapter, std::uint8_t request) {
    return usb.With(adapter, [&](EmulatedChip& chip) {
      std::vector<VendorRequest> found;
      for (const VendorRequest& r : chip.Requests())
        if (r.request == request) found.push_back(r);
      return found;
    });
  }
};

TEST_F(UsbLibFtdi, ListsTheAdaptersByTheirSerialsOrTheirPortInPortOrder) {
  usb.Add(Chip("FTA1B2C3"));
  usb.Add(Chip("DK0XQ5ZT", ChipKind::FtX));
  // Third adapter added, so it sits in port 3 of bus 1 and is known as "usb:1-3".
  usb.Add(Chip(std::nullopt));
  EXPECT_EQ(ftd.List(8), (std::vector<std::uint32_t>{PortIdFromText("FTA1B2C3"),
                                                     PortIdFromText("DK0XQ5ZT"),
                                                     PortIdFromText("usb:1-3")}));
  // The argument caps the list: three adapters are present, two come back.
  EXPECT_EQ(ftd.List(2).size(), 2u);
  // A usbdevfs request the emulator does not support would show up here, even if libusb had coped
  // with the refusal.
  EXPECT_EQ(usb.UnknownRequests(), std::vector<unsigned long>{});
}

TEST_F(UsbLibFtdi, OpensWithTheLineTheDeviceNeeds) {
  const std::unique_ptr<OpenPort> port = OpenOnly("FTA1B2C3");
  ASSERT_NE(port, nullptr);
  usb.With(0, [](EmulatedChip& chip) {
    EXPECT_EQ(chip.Baud(), 2400u);
    EXPECT_EQ(chip.DataSetting(), 0x0008);  // 8 bits, no parity, 1 stop bit
    EXPECT_EQ(chip.Flow(), 0);
    EXPECT_EQ(chip.Latency(), LibFtdi::LatencyMs);
    EXPECT_EQ(chip.BitMode(), 0);  // the CBUS lines are left alone until the first change
  });
  // The rate may be set more than once while opening, so the last request counts. Its divisor
  // 0x04E2 is 1250, and 3 MHz / 1250 = 2400.
  const std::vector<VendorRequest> bauds = Requests(0, VendorBaudRate);
  ASSERT_FALSE(bauds.empty());
  EXPECT_EQ(bauds.back().value, 0x04E2);
  EXPECT_EQ(usb.UnknownRequests(), std::vector<unsigned long>{});
}

TEST_F(UsbLibFtdi, KeepsTheBaudRateOnceTheCbusLinesAreDriven) {
  const std::unique_ptr<OpenPort> port = OpenOnly("FTA1B2C3");
  ASSERT_NE(port, nullptr);
  // The high four bits name the lines to drive, the low four their levels: 0x0B is 1011 in binary,
  // so bit 2, CBUS2, is low and the other three are high.
  ASSERT_TRUE(port->DriveCbus(0xF0 | 0x0B));  // CBUS2 low: the device held in reset
  const std::vector<VendorRequest> modes = Requests(0, VendorSetBitmode);
  ASSERT_EQ(modes.size(), 1u);
  // The high byte 0x20 is libftdi's CBUS bit-bang mode, the low byte 0xFB the lines and levels
  // just passed. Opening had sent no such request, hence exactly one.
  EXPECT_EQ(modes[0].value, 0x20FB);
  usb.With(0, [](EmulatedChip& chip) {
    EXPECT_EQ(chip.CbusLevels(), 0x0B);
    EXPECT_EQ(chip.Baud(), 2400u);
    EXPECT_EQ(chip.Device()->Mode(), SimMode::Reset);
  });
  // Only CBUS2 is named this time. The earlier levels 0x0B with bit 2 set give 0x0F.
  ASSERT_TRUE(port->DriveCbus(0x40 | 0x04));  // CBUS2 high again: the others stay
  usb.With(0, [](EmulatedChip& chip) { EXPECT_EQ(chip.CbusLevels(), 0x0F); });
}

TEST_F(UsbLibFtdi, ConnectsAndReadsOutThroughTheDevice) {
  ChipConfig config = Chip("FTA1B2C3");
  // An ID set in the simulated device, so that finding it in the results shows the bytes came from
  // there.
  config.device.id = 0x2A17;
  usb.Add(config);
  Device device{ftd, usb.Clock()};
  device.SelectPort(PortIdFromText("FTA1B2C3"));
  const Result<Connection> connected = Connect(device);
  ASSERT_TRUE(connected.ok()) << connected.failure().reason.text;
  EXPECT_EQ(connected->deviceId, 0x2A17);
  ASSERT_TRUE(connected->version.has_value());
  EXPECT_EQ(connected->version->firmware, 13);
  const Result<ReadOutData> read = ReadOut(device);
  ASSERT_TRUE(read.ok()) << read.failure().reason.text;
  EXPECT_EQ(read->deviceId, 0x2A17);
  usb.With(0, [&](EmulatedChip& chip) {
    for (int cell = 0; cell < 32; ++cell)
      EXPECT_EQ(read->setup[static_cast<std::size_t>(cell)], chip.Device()->Cell(cell)) << cell;
    // The read-out leaves the device in configuration mode; it is not restarted into operation.
    EXPECT_EQ(chip.Device()->Mode(), SimMode::Configuration);
  });
  EXPECT_EQ(usb.UnknownRequests(), std::vector<unsigned long>{});
}

TEST_F(UsbLibFtdi, TalksToSeveralAdaptersEachWithItsOwnDevice) {
  const std::vector<std::uint16_t> ids{0x0101, 0x0202, 0x0303};
  for (std::size_t i = 0; i < ids.size(); ++i) {
    // The middle adapter is an FT-X, so both chip kinds are in use at the same time.
    ChipConfig config = Chip("SERIAL" + std::to_string(i), i == 1 ? ChipKind::FtX : ChipKind::Ft232R);
    config.device.id = ids[i];
    usb.Add(config);
  }
  std::vector<std::unique_ptr<Device>> devices;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    devices.push_back(std::make_unique<Device>(ftd, usb.Clock()));
    devices.back()->SelectPort(PortIdFromText("SERIAL" + std::to_string(i)));
  }
  // Each device on a thread of its own, all at once, as the program runs several adapters.
  std::vector<std::optional<Result<ReadOutData>>> reads(ids.size());
  // The threads share ftd and the clock but write to separate slots of reads, which has its full
  // size before they start. No lock is needed, and the slots are looked at after the joins.
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < ids.size(); ++i)
    threads.emplace_back([&, i] {
      // A failed Connect leaves the slot empty, which the check below reports as "did not
      // connect". The index is captured by value because the loop goes on changing its own.
      if (Connect(*devices[i], {false}).ok()) reads[i] = ReadOut(*devices[i]);
    });
  for (std::thread& thread : threads) thread.join();
  for (std::size_t i = 0; i < ids.size(); ++i) {
    ASSERT_TRUE(reads[i].has_value()) << i << " did not connect";
    ASSERT_TRUE(reads[i]->ok()) << i << ": " << reads[i]->failure().reason.text;
    EXPECT_EQ(reads[i]->value().deviceId, ids[i]);
  }
}

TEST_F(UsbLibFtdi, AnAdapterOpenAlreadyIsNotOpenedTwiceAndSaysWhy) {
  std::unique_ptr<OpenPort> port = OpenOnly("FTA1B2C3");
  ASSERT_NE(port, nullptr);
  // The second open gets a node of its own, but its claim on the interface is refused with EBUSY
  // while the first holds it.
  EXPECT_EQ(ftd.Open(PortIdFromText("FTA1B2C3"), 2400), nullptr);
  // The interface is claimed: libftdi's -5, said as doctor says it, with the node to look at.
  const std::string hint = ftd.LastOpenHint();
  EXPECT_NE(hint.find("another program has claimed it"), std::string::npos) << hint;
  EXPECT_NE(hint.find(usb.Node(0)), std::string::npos) << hint;
  // Closing releases the claim, so the same adapter opens again at once.
  port.reset();
  EXPECT_NE(ftd.Open(PortIdFromText("FTA1B2C3"), 2400), nullptr) << diagnostics.str();
}

TEST_F(UsbLibFtdi, UnplugFailsTheOpenPortAndReplugBringsTheAdapterBack) {
  std::unique_ptr<OpenPort> port = OpenOnly("FTA1B2C3");
  ASSERT_NE(port, nullptr);
  const std::uint32_t id = PortIdFromText("FTA1B2C3");
  // No transfer is in flight here, unlike in the held-read test of the faults: the calls below
  // start on an adapter that has already gone.
  usb.Unplug(0);
  std::array<std::uint8_t, 4> bytes{1, 2, 3, 4};
  EXPECT_EQ(port->Write(bytes.data(), 4), -2);  // none of them went
  EXPECT_EQ(port->Read(bytes.data(), 4), -1);
  EXPECT_EQ(port->Unsent(), std::nullopt);
  EXPECT_FALSE(port->DriveCbus(0x40));
  port.reset();  // closes without waiting for a queue that no chip reports
  EXPECT_EQ(ftd.List(8), std::vector<std::uint32_t>{});
  EXPECT_EQ(ftd.Open(id, 2400), nullptr);
  usb.Plug(0);
  // The adapter returns with a new device number and node, yet its ID is the same because it comes
  // from the serial. The old port would stay dead, so a new one is opened.
  EXPECT_EQ(ftd.List(8), std::vector<std::uint32_t>{id});
  port = ftd.Open(id, 2400);
  ASSERT_NE(port, nullptr) << diagnostics.str();
  EXPECT_EQ(port->Unsent(), std::optional<std::uint32_t>{0});
}

TEST_F(UsbLibFtdi, UnsentFollowsTheTransmitterUntilTheLineHasTakenTheBytes) {
  const std::unique_ptr<OpenPort> port = OpenOnly("FTA1B2C3");
  ASSERT_NE(port, nullptr);
  const std::vector<std::uint8_t> bytes(24, 0x55);
  ASSERT_EQ(port->Write(bytes.data(), static_cast<int>(bytes.size())), 0);
  // 1, not 24: the value says that the transmitter is still busy, not how many bytes are left.
  EXPECT_EQ(port->Unsent(), std::optional<std::uint32_t>{1});
  // At ten bits a character, 24 characters take 100 ms at 2400 baud; 120 ms on the emulated clock
  // leaves a margin.
  usb.Clock().Sleep(24 * 5);  // 24 characters at 2400 baud
  EXPECT_EQ(port->Unsent(), std::optional<std::uint32_t>{0});
  usb.With(0, [&](EmulatedChip& chip) { EXPECT_EQ(chip.SentToDevice(), bytes); });
}

// What doctor finds in each adapter's EEPROM, read through libftdi1.
TEST_F(UsbLibFtdi, DoctorNamesWhatTheEepromDoesToTheCbusLines) {
  struct Case {
    ChipKind kind;
    EepromState eeprom;
    // Functions of CBUS0 to CBUS3 in that order; without a value the chip's defaults stay. Just
    // CBUS2 and CBUS3 count: in the third case CBUS0 to CBUS2 are not I/O, but CBUS3 is, which
    // gives one finding. In the fourth both are something else, which gives two, CBUS2 first.
    std::optional<std::array<std::uint8_t, 4>> cbus;
    std::vector<FindingKind> findings;
    std::string says;  // in the first finding's text, or the ready line
  };
  const std::vector<Case> cases{
      {ChipKind::Ft232R, EepromState::Programmed, std::nullopt, {}, "CBUS2 and CBUS3 are GPIO"},
      {ChipKind::FtX, EepromState::Programmed, std::nullopt, {}, "CBUS2 and CBUS3 are GPIO"},
      {ChipKind::Ft232R, EepromState::Programmed,
       std::array<std::uint8_t, 4>{Ft232rCbusTxLed, Ft232rCbusRxLed, Ft232rCbusTxden,
                                   Ft232rCbusIoMode},
       {FindingKind::CbusNotGpio}, "CBUS2 is TXDEN"},
      {ChipKind::FtX, EepromState::Programmed,
       std::array<std::uint8_t, 4>{FtXCbusIoMode, FtXCbusIoMode, FtXCbusTxLed, FtXCbusSleep},
       {FindingKind::CbusNotGpio, FindingKind::CbusNotGpio}, "CBUS2 is TXLED"},
      {ChipKind::Ft232R, EepromState::Blank, std::nullopt, {FindingKind::EepromUnusable},
       "blank"},
      {ChipKind::FtX, EepromState::Blank, std::nullopt, {FindingKind::EepromUnusable}, "blank"},
      {ChipKind::Ft232R, EepromState::BadChecksum, std::nullopt, {FindingKind::EepromUnusable},
       "checksum"},
      {ChipKind::FtX, EepromState::BadChecksum, std::nullopt, {FindingKind::EepromUnusable},
       "checksum"},
  };
  // All adapters go on the bus first, so that a single diagnosis covers them together.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    ChipConfig config = Chip("DOC" + std::to_string(i), cases[i].kind);
    config.eeprom = cases[i].eeprom;
    config.cbus = cases[i].cbus;
    usb.Add(config);
  }
  const std::unique_ptr<UsbBackend> backend = MakeLibUsbBackend();
  ::testing::internal::CaptureStderr();
  const AdapterDiagnosis diagnosis = DiagnoseAdapters(*backend);
  // What doctor prints is its findings, nothing of libftdi's own.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // The emulated adapter keeps its configured serial even with a blank or invalid EEPROM, so
    // DOC4 to DOC7 are found by it too.
    const std::uint32_t id = PortIdFromText("DOC" + std::to_string(i));
    std::vector<FindingKind> kinds;
    std::string text;
    // Findings for all adapters come in one list. Those of this one are kept in order, with the
    // text of the first.
    for (const AdapterFinding& f : diagnosis.findings) {
      if (f.portId != id) continue;
      kinds.push_back(f.kind);
      if (text.empty()) text = f.text;
    }
    for (const ReadyAdapter& r : diagnosis.ready)
      if (r.portId == id) text = r.checked;
    EXPECT_EQ(kinds, cases[i].findings) << "case " << i;
    EXPECT_NE(text.find(cases[i].says), std::string::npos) << "case " << i << ": " << text;
    // Ready and having findings must exclude each other.
    EXPECT_EQ(diagnosis.Ready(id), cases[i].findings.empty()) << "case " << i;
  }
}

TEST_F(UsbLibFtdi, ConnectFailsOnAnAdapterWhoseCbusLinesAreNotGpio) {
  ChipConfig config = Chip("FTA1B2C3");
  // CBUS2 and CBUS3 are both given functions other than I/O, so driving them does not reach the
  // device.
  config.cbus = std::array<std::uint8_t, 4>{Ft232rCbusTxLed, Ft232rCbusRxLed, Ft232rCbusTxden,
                                            Ft232rCbusPwren};
  usb.Add(config);
  Device device{ftd, usb.Clock()};
  device.SelectPort(PortIdFromText("FTA1B2C3"));
  EXPECT_FALSE(Connect(device, {false}).ok());
  // CBUS2 never went low, so the device was not restarted and is still in its operating mode.
  usb.With(0, [](EmulatedChip& chip) { EXPECT_EQ(chip.Device()->Mode(), SimMode::Operating); });
}

}  // namespace
}  // namespace tq58::usbemu
