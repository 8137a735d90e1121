// The dialogs of the file-size-limited reduction: its settings ("ファイルサイズ制限減色設定"), the
// progress of its search ("ファイルサイズ制限減色処理"), and the file-size check of an image
// ("ファイルサイズの確認").
#pragma once

#include "batch/file_size_limit.h"

class AppContext;
class CColRdctPrm;
class CImgInf;
class QWidget;

// Opens the dialog on `opt` (edited on a copy); true on OK. The reduction settings it shows
// are the application's current ones, which its "減色設定(&R)" edits in place. OK with
// direct-colour settings is refused with a message and reopens the settings sheet.
bool EditFileSizeLimit(QWidget* parent, AppContext& app, FSzLmCrdOpt& opt);
// The same over other reduction settings (a batch command's own).
bool EditFileSizeLimit(QWidget* parent, AppContext& app, FSzLmCrdOpt& opt, CColRdctPrm& prm);

// Runs the search on a worker thread behind the modal progress dialog; "減色中止" cancels it.
FileSizeSearch RunFileSizeLimitSearch(QWidget* parent, AppContext& app, const FSzLmCrdOpt& opt,
                                      const CColRdctPrm& prm, const CImgInf& image, int picture, int bank);

// "ファイルサイズの確認": saves `image` with a chosen saver into a temporary file and shows its size.
void ShowFileSizeCheck(QWidget* parent, AppContext& app, const CImgInf& image, int picture, int bank);
