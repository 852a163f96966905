#include "device/Operations.h"
#include "library/Connection.h"

namespace tq58 {

Outcome QueryVersion(App& app) { return app.OutcomeOf(QueryVersion(app.device)); }

void bbReadVersionClick(App& app) { QueryVersion(app); }

}  // namespace tq58
