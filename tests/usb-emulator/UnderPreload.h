#pragma once
// A program that talks to the emulated bus runs under umockdev's preload library, which must be
// loaded when the process starts. RunUnderPreload() makes sure it is: when LD_PRELOAD does not
// name it yet, it adds it (and, for a build with AddressSanitizer, the option that lets ASan
// come second) and starts the program anew in the same process. Call it first thing in main().

namespace tq58::usbemu {

// The preload library as the dynamic loader finds it.
inline constexpr const char* PreloadLibrary = "libumockdev-preload.so.0";

// Returns only when the program runs under the preload library; argv as main() got it.
void RunUnderPreload(char** argv);

}  // namespace tq58::usbemu
