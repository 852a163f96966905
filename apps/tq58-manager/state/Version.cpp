#include "state/Operations.h"

namespace tq58 {

Outcome QueryVersion(App& app) { return app.OutcomeOf(app.device.QueryVersion()); }

void bbReadVersionClick(App& app) { QueryVersion(app); }

}  // namespace tq58
