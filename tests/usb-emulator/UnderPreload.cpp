#include "UnderPreload.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tq58::usbemu {

void RunUnderPreload(char** argv) {
  const char* preload = std::getenv("LD_PRELOAD");
  const std::string current = preload ? preload : "";
  if (current.find("libumockdev-preload") != std::string::npos) return;
  const std::string wanted = current.empty() ? PreloadLibrary : std::string(PreloadLibrary) + ":" + current;
  setenv("LD_PRELOAD", wanted.c_str(), 1);
  const char* asan = std::getenv("ASAN_OPTIONS");
  std::string options = asan ? asan : "";
  if (options.find("verify_asan_link_order") == std::string::npos)
    options += std::string(options.empty() ? "" : ":") + "verify_asan_link_order=0";
  setenv("ASAN_OPTIONS", options.c_str(), 1);
  execv("/proc/self/exe", argv);
  std::fprintf(stderr, "%s: cannot start again under %s: %s\n", argv[0], PreloadLibrary,
               std::strerror(errno));
  std::exit(2);
}

}  // namespace tq58::usbemu
