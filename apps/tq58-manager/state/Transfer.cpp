#include "state/Operations.h"
#include "state/WriteBackup.h"
#include "tq58/Transfer.h"

namespace tq58 {

Outcome TransferSettings(App& app) {
  MainForm& f = app.form;
  const Result<Transferred> result = Transfer(app.device, EditorSetup(app));
  if (!result.refused()) {
    f.pbAktiv.setVisible(false);
    f.bbSend.setEnabled(true);
  }
  return app.OutcomeOf(result);
}

void bbSendClick(App& app) { TransferSettings(app); }

}  // namespace tq58
