// The options dialogs of the built-in plug-ins, shown with Qt and handed to the core through
// its BuiltinDialogs table.
#pragma once

#include "formats/builtin_dialogs.h"

class QWidget;

// The table to hang on the application context (static data; the context stays the owner of
// everything else).
const BuiltinDialogs& QtBuiltinDialogs();

// "BMPフォーマット保存設定": edits the settings in place; true on OK.
bool AskBmpSaveOptions(QWidget* parent, BmpSaverSettings& settings, bool rleAllowed);
