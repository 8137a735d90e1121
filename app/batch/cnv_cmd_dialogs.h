// The settings dialog of a batch conversion command: the same dialogs as the image menu's
// commands, opened on the command's parameter record without an image.
#pragma once

class AppContext;
class CCnvCmd;
class QWidget;

// Opens the command's settings dialog; true on OK (the command then holds the new values).
// False on Cancel and for a command without settings.
bool ShowCnvCmdSettingsDialog(QWidget* parent, AppContext& app, CCnvCmd& cmd);
