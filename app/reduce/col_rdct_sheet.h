// The colour-reduction settings sheet "減色設定": ten pages over a copy of a CColRdctPrm.
#pragma once

class AppContext;
class CColRdctPrm;
class CImgInf;
class QWidget;

// Results of the sheet: closed with Cancel, with OK, or with "減色開始(&S)".
enum ColRdctSheetResult : int { RDCTSHEET_CANCEL = 0, RDCTSHEET_OK = 1, RDCTSHEET_START = 2 };

// Opens the sheet on `prm` (edited on a copy; OK and start copy it back, Cancel leaves `prm`
// unchanged). `offerStart` shows the start button (the view command); without it (batch
// settings) the sheet only has OK and Cancel.
int EditColRdctSettings(QWidget* parent, AppContext& app, CColRdctPrm& prm, bool offerStart = false);
// The same for a view's image: the fixed palette can be taken from its important regions,
// read through `bank`.
int EditColRdctSettings(QWidget* parent, AppContext& app, CColRdctPrm& prm, const CImgInf* image, int bank,
                        bool offerStart);
