// The settings dialog of the file-size-limited reduction.
#pragma once

class AppContext;
class FSzLmCrdOpt;
class QWidget;

// Opens the dialog on `opt` (edited on a copy); true on OK.
bool EditFileSizeLimit(QWidget* parent, AppContext& app, FSzLmCrdOpt& opt);
