#pragma once
// What tq58ctl doctor says about the adapters on the D2XX library: that it is missing, with the
// fix; or one finding with its fix for every adapter that cannot be used, then the ready ones,
// naming the file the library was loaded from. Checking an adapter opens it and closes it again; it
// sets no line and never drives the CBUS lines, so the device behind it is not restarted.

#include <cstdint>
#include <string>
#include <vector>

#include "adapters/d2xx/D2xxAdapters.h"

namespace tq58 {

struct D2xxDiagnosis {
  // The findings in the library's order, then the ready adapters.
  std::vector<std::string> lines;
  std::vector<std::uint32_t> listed;  // the PortIds of every FT232R and FT-X listed
  std::vector<std::uint32_t> ready;   // those of them that opened

  bool Listed(std::uint32_t portId) const;
  bool Ready(std::uint32_t portId) const;
};

// The lines in the catalogue's language (German identifiers), English by default.
D2xxDiagnosis DiagnoseD2xx(const D2xxLibrary& library,
                           const Catalogue& catalogue = BuiltInEnglish());

}  // namespace tq58
