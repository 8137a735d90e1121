// The file-size-limit settings dialog (placeholder until the dialog is built).
#include "app/file_size_limit_dialog.h"

bool EditFileSizeLimit(QWidget*, AppContext&, FSzLmCrdOpt&) { return false; }
