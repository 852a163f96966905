#include "state/Operations.h"
#include "state/WriteBackup.h"

namespace tq58 {

Outcome TransferSettings(App& app) {
  MainForm& f = app.form;
  const Result<Transferred> result = app.device.Transfer(EditorSetup(app));
  if (!result.refused()) {
    f.pbAktiv.setVisible(false);
    f.bbSend.setEnabled(true);
  }
  return app.OutcomeOf(result);
}

void bbSendClick(App& app) { TransferSettings(app); }

}  // namespace tq58
