// The image-operation settings dialogs (placeholder until the dialogs are built).
#include "app/op_dialogs.h"

bool EditOpRecord(QWidget*, AppContext&, int, CCmdStg&) { return false; }
