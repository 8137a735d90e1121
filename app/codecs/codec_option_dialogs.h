// The options dialogs of the built-in GIF, JPEG, PNG, TIFF and PIC savers and of the PSD
// loader, each editing the integer settings of its process by key.
#pragma once

#include "formats/builtin_dialogs.h"

class QWidget;

// Shows the dialog of `request.processId`; true on OK (the values then hold the choices).
// False on cancel or for a process without a dialog here.
bool AskCodecOptions(QWidget* parent, CodecOptionsRequest& request);
