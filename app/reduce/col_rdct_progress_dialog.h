// CClRdProcDlg: the modal progress dialog "減色処理" of a colour reduction. It starts the
// prepared engine on its worker thread, follows the engine's notifications with a text line
// and a bar, and offers "減色中止" to cancel.
#pragma once

#include "editing/image_clip.h"

class CColRdctEngine;
class QWidget;

// Runs a prepared engine inside the dialog; returns the engine's error code (0 success,
// 4 cancelled). `allowCancel` false disables the cancel button.
int RunColRdctWithProgress(QWidget* parent, CColRdctEngine& engine, bool allowCancel = true);
// A ReduceRunner that shows the dialog over `parent`.
ReduceRunner ColRdctRunner(QWidget* parent, bool allowCancel = true);
