#include "UsbEmulator.h"

#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <umockdev.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <stdexcept>

namespace tq58::usbemu {

namespace {

std::string Hex(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  char two[3];
  for (const std::uint8_t b : bytes) {
    std::snprintf(two, sizeof two, "%02x", b);
    text += two;
  }
  return text;
}

constexpr std::uint32_t kCapabilities = USBDEVFS_CAP_BULK_SCATTER_GATHER |
                                        USBDEVFS_CAP_BULK_CONTINUATION |
                                        USBDEVFS_CAP_NO_PACKET_SIZE_LIM |
                                        USBDEVFS_CAP_REAP_AFTER_DISCONNECT |
                                        USBDEVFS_CAP_ZERO_PACKET;

}  // namespace

UsbEmulator::UsbEmulator() {
  testbed_ = umockdev_testbed_new();
  if (!testbed_) throw std::runtime_error("umockdev cannot make its testbed");
  handler_ = umockdev_ioctl_base_new();
  g_signal_connect(handler_, "handle-ioctl", G_CALLBACK(&UsbEmulator::OnIoctl), this);
  g_signal_connect(handler_, "client-vanished", G_CALLBACK(&UsbEmulator::OnVanished), this);
}

UsbEmulator::~UsbEmulator() {
  for (std::size_t i = 0; i < adapters_.size(); ++i)
    if (Plugged(static_cast<int>(i))) Unplug(static_cast<int>(i));
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [client, urbs] : done_)
      for (UMockdevIoctlData* urb : urbs) g_object_unref(urb);
    done_.clear();
    for (const Held& held : held_) g_object_unref(held.urb);
    held_.clear();
  }
  g_object_unref(testbed_);
  g_object_unref(handler_);
}

int UsbEmulator::Add(ChipConfig config, bool plugged) {
  int index = 0;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    auto adapter = std::make_unique<Adapter>();
    adapter->chip = std::make_unique<EmulatedChip>(clock_, std::move(config));
    adapter->port = static_cast<int>(adapters_.size()) + 1;
    adapters_.push_back(std::move(adapter));
    index = static_cast<int>(adapters_.size()) - 1;
  }
  if (plugged) Plug(index);
  return index;
}

std::string UsbEmulator::DeviceText(const Adapter& adapter, int devnum) const {
  const std::string dev = std::to_string(devnum);
  char number[4];
  std::snprintf(number, sizeof number, "%03d", devnum);
  // The descriptors are sysfs's; the serial and product strings come as control requests.
  return "P: " + adapter.syspath.substr(4) +  // without "/sys"
         "\nN: bus/usb/001/" + number +
         "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DRIVER=usb\nE: BUSNUM=001\nE: DEVNUM=" +
         number + "\nE: DEVNAME=/dev/bus/usb/001/" + number +
         "\nA: busnum=1\\n\nA: devnum=" + dev + "\\n\nA: speed=12\\n\nA: bConfigurationValue=1\\n" +
         "\nA: dev=189:" + std::to_string(devnum - 1) +
         "\\n\nH: descriptors=" + Hex(adapter.chip->Descriptors()) + "\n";
}

void UsbEmulator::Plug(int index) {
  std::string text, node;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    Adapter& adapter = *adapters_.at(static_cast<std::size_t>(index));
    if (adapter.plugged) return;
    const int devnum = nextDevnum_++;
    char name[32];
    std::snprintf(name, sizeof name, "/dev/bus/usb/001/%03d", devnum);
    node = name;
    adapter.node = node;
    adapter.syspath =
        "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-" + std::to_string(adapter.port);
    adapter.plugged = true;
    ++adapter.generation;
    adapter.holdNextIn = false;
    adapter.claimedBy = nullptr;
    nodes_[node] = {index, adapter.generation};
    adapter.chip->PowerOn();
    text = DeviceText(adapter, devnum);
  }
  // The handler first, so that the node answers as soon as the `add` uevent is out.
  GError* error = nullptr;
  if (!umockdev_testbed_attach_ioctl(testbed_, node.c_str(), handler_, &error)) {
    const std::string why = error ? error->message : "?";
    g_clear_error(&error);
    throw std::runtime_error("umockdev does not emulate " + node + ": " + why);
  }
  if (!umockdev_testbed_add_from_string(testbed_, text.c_str(), &error)) {
    const std::string why = error ? error->message : "?";
    g_clear_error(&error);
    throw std::runtime_error("umockdev does not take the adapter: " + why);
  }
}

void UsbEmulator::Unplug(int index) {
  std::string syspath;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    Adapter& adapter = *adapters_.at(static_cast<std::size_t>(index));
    if (!adapter.plugged) return;
    adapter.plugged = false;
    adapter.chip->PowerOff();
    // What was in flight ends as the kernel ends it when the device goes.
    for (auto it = held_.begin(); it != held_.end();) {
      if (it->adapter != index) {
        ++it;
        continue;
      }
      Finish(it->client, it->urb, -ESHUTDOWN, 0);
      it = held_.erase(it);
    }
    heldChanged_.notify_all();
    syspath = adapter.syspath;
    adapter.node.clear();
  }
  // libusb hears of the departure only from the uevent, which must go before the device.
  umockdev_testbed_uevent(testbed_, syspath.c_str(), "remove");
  umockdev_testbed_remove_device(testbed_, syspath.c_str());
}

bool UsbEmulator::Plugged(int index) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return adapters_.at(static_cast<std::size_t>(index))->plugged;
}

std::string UsbEmulator::Node(int index) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return adapters_.at(static_cast<std::size_t>(index))->node;
}

void UsbEmulator::HoldNextIn(int index) {
  const std::lock_guard<std::mutex> lock(mutex_);
  adapters_.at(static_cast<std::size_t>(index))->holdNextIn = true;
}

bool UsbEmulator::WaitForHeldIn(int index) {
  std::unique_lock<std::mutex> lock(mutex_);
  return heldChanged_.wait_for(lock, std::chrono::seconds(10), [&] {
    return std::any_of(held_.begin(), held_.end(),
                       [&](const Held& held) { return held.adapter == index; });
  });
}

bool UsbEmulator::WaitForSerialReads(int index, int reads) {
  std::unique_lock<std::mutex> lock(mutex_);
  return answered_.wait_for(lock, std::chrono::seconds(30), [&] {
    return adapters_.at(static_cast<std::size_t>(index))->chip->SerialReads() >= reads;
  });
}

std::vector<unsigned long> UsbEmulator::UnknownRequests() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return unknown_;
}

int UsbEmulator::OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self) {
  auto* emulator = static_cast<UsbEmulator*>(self);
  const bool handled = emulator->HandleIoctl(client);
  emulator->answered_.notify_all();
  return handled ? TRUE : FALSE;
}

void UsbEmulator::OnVanished(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self) {
  auto* emulator = static_cast<UsbEmulator*>(self);
  const std::lock_guard<std::mutex> lock(emulator->mutex_);
  const auto found = emulator->done_.find(client);
  if (found != emulator->done_.end()) {
    for (UMockdevIoctlData* urb : found->second) g_object_unref(urb);
    emulator->done_.erase(found);
  }
  for (const auto& adapter : emulator->adapters_)
    if (adapter->claimedBy == client) adapter->claimedBy = nullptr;
  auto& held = emulator->held_;
  for (auto it = held.begin(); it != held.end();) {
    if (it->client == client) {
      g_object_unref(it->urb);
      it = held.erase(it);
    } else {
      ++it;
    }
  }
}

UsbEmulator::Adapter* UsbEmulator::Current(const std::string& node) {
  const auto found = nodes_.find(node);
  if (found == nodes_.end()) return nullptr;
  Adapter& adapter = *adapters_.at(static_cast<std::size_t>(found->second.adapter));
  return adapter.plugged && adapter.generation == found->second.generation ? &adapter : nullptr;
}

void UsbEmulator::Finish(UMockdevIoctlClient* client, UMockdevIoctlData* urb, int status,
                         int actual) {
  auto* block = reinterpret_cast<usbdevfs_urb*>(urb->data);
  block->status = status;
  block->actual_length = actual;
  done_[client].push_back(urb);  // keeps the reference
}

bool UsbEmulator::HandleIoctl(UMockdevIoctlClient* client) {
  const unsigned long request = umockdev_ioctl_client_get_request(client);
  UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
  const char* devnode = umockdev_ioctl_client_get_devnode(client);
  const std::lock_guard<std::mutex> lock(mutex_);
  Adapter* adapter = Current(devnode ? devnode : "");

  if (request == USBDEVFS_REAPURB || request == USBDEVFS_REAPURBNDELAY) {
    auto& done = done_[client];
    if (done.empty()) {
      umockdev_ioctl_client_complete(client, -1, adapter ? EAGAIN : ENODEV);
      return true;
    }
    UMockdevIoctlData* urb = done.front();
    done.pop_front();
    UMockdevIoctlData* pointer = umockdev_ioctl_data_resolve(arg, 0, sizeof(void*), nullptr);
    umockdev_ioctl_data_set_ptr(pointer, 0, urb);
    umockdev_ioctl_client_complete(client, 0, 0);
    g_object_unref(pointer);
    g_object_unref(urb);
    return true;
  }
  if (!adapter) {
    umockdev_ioctl_client_complete(client, -1, ENODEV);
    return true;
  }
  switch (request) {
    case USBDEVFS_GET_CAPABILITIES: {
      UMockdevIoctlData* caps = umockdev_ioctl_data_resolve(arg, 0, sizeof(std::uint32_t), nullptr);
      *reinterpret_cast<std::uint32_t*>(caps->data) = kCapabilities;
      umockdev_ioctl_client_complete(client, 0, 0);
      g_object_unref(caps);
      return true;
    }
    case USBDEVFS_CLEAR_HALT: {
      UMockdevIoctlData* endpoint =
          umockdev_ioctl_data_resolve(arg, 0, sizeof(unsigned int), nullptr);
      adapter->chip->ClearHalt(
          static_cast<std::uint8_t>(*reinterpret_cast<unsigned int*>(endpoint->data)));
      umockdev_ioctl_client_complete(client, 0, 0);
      g_object_unref(endpoint);
      return true;
    }
    case USBDEVFS_CLAIMINTERFACE:
    case USBDEVFS_DISCONNECT_CLAIM:
      if (adapter->claimedBy && adapter->claimedBy != client) {
        umockdev_ioctl_client_complete(client, -1, EBUSY);
        return true;
      }
      adapter->claimedBy = client;
      umockdev_ioctl_client_complete(client, 0, 0);
      return true;
    case USBDEVFS_RELEASEINTERFACE:
      if (adapter->claimedBy == client) adapter->claimedBy = nullptr;
      umockdev_ioctl_client_complete(client, 0, 0);
      return true;
    case USBDEVFS_RESET:
    case USBDEVFS_RESETEP:
    case USBDEVFS_SETCONFIGURATION:
    case USBDEVFS_SETINTERFACE:
      umockdev_ioctl_client_complete(client, 0, 0);
      return true;
    case USBDEVFS_GETDRIVER:
    case USBDEVFS_IOCTL:
      // No kernel driver is bound to the adapter: nothing to detach or give back.
      umockdev_ioctl_client_complete(client, -1, ENODATA);
      return true;
    case USBDEVFS_SUBMITURB:
      Submit(*adapter, static_cast<int>(nodes_[devnode].adapter), client, arg);
      return true;
    case USBDEVFS_DISCARDURB: {
      const auto address = *reinterpret_cast<unsigned long*>(arg->data);
      const auto found = std::find_if(held_.begin(), held_.end(), [&](const Held& held) {
        return held.client == client && held.urb->client_addr == address;
      });
      if (found == held_.end()) {
        umockdev_ioctl_client_complete(client, -1, EINVAL);
        return true;
      }
      Finish(client, found->urb, -ENOENT, 0);
      held_.erase(found);
      heldChanged_.notify_all();
      umockdev_ioctl_client_complete(client, 0, 0);
      return true;
    }
    default:
      unknown_.push_back(request);
      umockdev_ioctl_client_complete(client, -1, ENOTTY);
      return true;
  }
}

void UsbEmulator::Submit(Adapter& adapter, int index, UMockdevIoctlClient* client,
                         UMockdevIoctlData* arg) {
  UMockdevIoctlData* urb = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr);
  auto* block = reinterpret_cast<usbdevfs_urb*>(urb->data);
  const int length = block->buffer_length;
  UMockdevIoctlData* buffer =
      length > 0 ? umockdev_ioctl_data_resolve(urb, offsetof(usbdevfs_urb, buffer),
                                               static_cast<std::size_t>(length), nullptr)
                 : nullptr;
  std::uint8_t* bytes = buffer ? buffer->data : nullptr;
  EmulatedChip& chip = *adapter.chip;
  int status = 0, actual = 0;
  if (block->type == USBDEVFS_URB_TYPE_CONTROL && length >= 8) {
    ControlSetup setup;
    setup.requestType = bytes[0];
    setup.request = bytes[1];
    setup.value = static_cast<std::uint16_t>(bytes[2] | (bytes[3] << 8));
    setup.index = static_cast<std::uint16_t>(bytes[4] | (bytes[5] << 8));
    setup.length = static_cast<std::uint16_t>(
        std::min(bytes[6] | (bytes[7] << 8), length - 8));
    const TransferResult result = chip.Control(setup, bytes + 8);
    if (result < 0) {
      status = result;
    } else {
      actual = result;
    }
  } else if (block->type == USBDEVFS_URB_TYPE_BULK && block->endpoint == EndpointOut) {
    const TransferResult result = chip.BulkOut(bytes, length);
    (result < 0 ? status : actual) = result;
  } else if (block->type == USBDEVFS_URB_TYPE_BULK && block->endpoint == EndpointIn) {
    if (adapter.holdNextIn) {
      adapter.holdNextIn = false;
      held_.push_back({index, client, urb});
      heldChanged_.notify_all();
      umockdev_ioctl_client_complete(client, 0, 0);
      if (buffer) g_object_unref(buffer);
      return;
    } else {
      const TransferResult result = chip.BulkIn(bytes, length);
      (result < 0 ? status : actual) = result;
    }
  } else {
    umockdev_ioctl_client_complete(client, -1, EINVAL);
    if (buffer) g_object_unref(buffer);
    g_object_unref(urb);
    return;
  }
  Finish(client, urb, status, actual);
  umockdev_ioctl_client_complete(client, 0, 0);
  if (buffer) g_object_unref(buffer);
}

}  // namespace tq58::usbemu
