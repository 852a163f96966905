// The libftdi1 backend behind the library's public adapter factory.

#include "tq58/LibFtdiAdapters.h"

#include "adapters/libftdi/LibFtdi.h"

namespace tq58 {

std::unique_ptr<AdapterPorts> MakeLibFtdiAdapters(Clock& clock) {
  return std::make_unique<LibFtdi>(clock);
}

}  // namespace tq58
