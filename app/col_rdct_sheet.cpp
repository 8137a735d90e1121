// The colour-reduction settings sheet (placeholder until the sheet is built).
#include "app/col_rdct_sheet.h"

int EditColRdctSettings(QWidget*, AppContext&, CColRdctPrm&, bool) { return RDCTSHEET_CANCEL; }
