#pragma once
// The calls of the adapter vendor's D2XX driver library (ftd2xx.dll on Windows) that the adapter
// port makes, declared here from the library's published programming guide: their names, the
// types of their arguments and the status codes. The library is loaded at run time, so these
// are the types of the function pointers taken from it; nothing of the vendor's is compiled in.
//
// On 64-bit Windows there is one calling convention, so the declarations need none; the
// library's DWORD, ULONG and the status are 32-bit unsigned there, its UCHAR 8-bit, USHORT
// 16-bit, and a handle is a pointer.

#include <cstdint>

namespace tq58::d2xx {

using Status = std::uint32_t;  // FT_STATUS
using Handle = void*;          // FT_HANDLE
using Dword = std::uint32_t;   // DWORD and ULONG

// The status codes the port tells apart; every other one is a failure too.
inline constexpr Status Ok = 0;               // FT_OK
inline constexpr Status InvalidHandle = 1;    // FT_INVALID_HANDLE
inline constexpr Status DeviceNotFound = 2;   // FT_DEVICE_NOT_FOUND
inline constexpr Status DeviceNotOpened = 3;  // FT_DEVICE_NOT_OPENED
inline constexpr Status IoError = 4;          // FT_IO_ERROR
inline constexpr Status OtherError = 18;      // FT_OTHER_ERROR

// The device type codes FT_GetDeviceInfoDetail reports for the two chips the device can be
// behind.
inline constexpr Dword TypeFt232R = 5;
inline constexpr Dword TypeFtX = 9;

// FT_GetDeviceInfoDetail's flags: the device is open, in this program or another one.
inline constexpr Dword FlagOpened = 1;

// FT_GetDeviceInfoDetail fills a serial number of at most 16 and a description of at most 64
// characters, each with its terminating zero.
inline constexpr int SerialNumberSize = 16;
inline constexpr int DescriptionSize = 64;

// FT_Purge's mask: the receive queue, the transmit queue.
inline constexpr Dword PurgeRx = 1;
inline constexpr Dword PurgeTx = 2;
// FT_SetBitMode's mode for CBUS bit-bang: the high nibble of the mask selects the outputs among
// CBUS0..3, the low nibble gives their levels.
inline constexpr std::uint8_t BitModeCbus = 0x20;
// FT_SetDataCharacteristics' codes for 8 data bits, 1 stop bit, no parity.
inline constexpr std::uint8_t Bits8 = 8;
inline constexpr std::uint8_t StopBits1 = 0;
inline constexpr std::uint8_t ParityNone = 0;
// FT_SetFlowControl's code for no flow control.
inline constexpr std::uint16_t FlowNone = 0x0000;

// The calls, by the names the library exports them under.
using CreateDeviceInfoListFn = Status (*)(Dword* count);
using GetDeviceInfoDetailFn = Status (*)(Dword index, Dword* flags, Dword* type, Dword* id,
                                         Dword* locationId, void* serialNumber,
                                         void* description, Handle* handle);
using OpenFn = Status (*)(int index, Handle* handle);
using CloseFn = Status (*)(Handle handle);
using ReadFn = Status (*)(Handle handle, void* buffer, Dword count, Dword* received);
using WriteFn = Status (*)(Handle handle, void* buffer, Dword count, Dword* written);
using SetBaudRateFn = Status (*)(Handle handle, Dword baudRate);
using SetDataCharacteristicsFn = Status (*)(Handle handle, std::uint8_t wordLength,
                                            std::uint8_t stopBits, std::uint8_t parity);
using SetFlowControlFn = Status (*)(Handle handle, std::uint16_t flowControl, std::uint8_t xon,
                                    std::uint8_t xoff);
using SetTimeoutsFn = Status (*)(Handle handle, Dword readTimeoutMs, Dword writeTimeoutMs);
using GetStatusFn = Status (*)(Handle handle, Dword* rxQueue, Dword* txQueue, Dword* events);
using PurgeFn = Status (*)(Handle handle, Dword mask);
using GetBitModeFn = Status (*)(Handle handle, std::uint8_t* mode);
using SetBitModeFn = Status (*)(Handle handle, std::uint8_t mask, std::uint8_t mode);

// The library's calls the port makes, taken from the loaded library (or a test's stand-ins).
struct Api {
  CreateDeviceInfoListFn createDeviceInfoList = nullptr;  // "FT_CreateDeviceInfoList"
  GetDeviceInfoDetailFn getDeviceInfoDetail = nullptr;    // "FT_GetDeviceInfoDetail"
  OpenFn open = nullptr;                                  // "FT_Open"
  CloseFn close = nullptr;                                // "FT_Close"
  ReadFn read = nullptr;                                  // "FT_Read"
  WriteFn write = nullptr;                                // "FT_Write"
  SetBaudRateFn setBaudRate = nullptr;                    // "FT_SetBaudRate"
  SetDataCharacteristicsFn setDataCharacteristics = nullptr;  // "FT_SetDataCharacteristics"
  SetFlowControlFn setFlowControl = nullptr;              // "FT_SetFlowControl"
  SetTimeoutsFn setTimeouts = nullptr;                    // "FT_SetTimeouts"
  GetStatusFn getStatus = nullptr;                        // "FT_GetStatus"
  PurgeFn purge = nullptr;                                // "FT_Purge"
  GetBitModeFn getBitMode = nullptr;                      // "FT_GetBitMode"
  SetBitModeFn setBitMode = nullptr;                      // "FT_SetBitMode"
};

}  // namespace tq58::d2xx
