// The settings dialogs of the image operations, as the image menu shows them, opened on a
// parameter record without an image (the batch converter's command settings: no preview).
#pragma once

class AppContext;
class CCmdStg;
class QWidget;

// Opens the dialog of conversion-command type `cnvType` (CnvCmdType 5..16) on `record`;
// true on OK (the record then holds the values). False for a type without a dialog.
bool EditOpRecord(QWidget* parent, AppContext& app, int cnvType, CCmdStg& record);
