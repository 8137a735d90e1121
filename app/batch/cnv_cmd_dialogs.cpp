// Dispatch from a conversion command to its settings dialog: the reduction sheet for the
// reduction commands, the size-limit dialog (which reaches the sheet) for the size-limited one,
// the operation dialogs for the image commands.
#include "app/batch/cnv_cmd_dialogs.h"

#include "app/imageops/op_dialogs.h"
#include "app/reduce/col_rdct_sheet.h"
#include "app/reduce/file_size_limit_dialog.h"
#include "batch/cnv_cmd.h"
#include "batch/file_size_limit.h"
#include "reduce/col_rdct_prm.h"

bool ShowCnvCmdSettingsDialog(QWidget* parent, AppContext& app, CCnvCmd& cmd) {
  if (!cmd.HasSettings()) return false;
  if (CColRdctPrm* prm = ColRdctPrmOf(cmd)) {
    // The dialogs edit copies: a Cancel leaves the settings as they were.
    CColRdctPrm edited = *prm;
    if (FSzLmCrdOpt* opt = FileSizeOptOf(cmd)) {
      // The size-limit dialog first, as from the menu; its button opens the reduction sheet.
      FSzLmCrdOpt size = *opt;
      if (!EditFileSizeLimit(parent, app, size, edited)) return false;
      *opt = size;
    } else if (EditColRdctSettings(parent, app, edited, false) == RDCTSHEET_CANCEL) {
      return false;
    }
    *prm = edited;
    return true;
  }
  return EditOpRecord(parent, app, cmd.Type(), *cmd.Params());
}
