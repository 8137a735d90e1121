// The colour picker dialog "カラーピッカー": one RGBA colour edited through a field and a strip
// locked to one channel (H, S, V, R, G or B), an alpha strip, edit fields and hex labels, the
// pen-colour and old-colour buttons and an optional live preview sent to the caller.
#pragma once

#include <cstdint>
#include <functional>

#include "model/rgba.h"

class QWidget;
class CColPickerModel;

// Called on every change while the dialog is open: the colour and whether the preview check
// box is on (off: the owner restores its own state).
using PickerPreview = std::function<void(RGBA colour, bool previewOn)>;

// Opens the modal picker on `colour` with the CPO_* options. On OK `colour` holds the result
// and true is returned. `keep` (optional) is a model that outlives the dialog, so its mode and
// preview setting persist from one use to the next.
bool PickColour(QWidget* parent, RGBA& colour, uint32_t options, const PickerPreview& preview = {},
                CColPickerModel* keep = nullptr);

// What the picker reads of the program, set by the main window: the tool window's pen colour
// ("ペン色から取得(&N)"; false or unset: the button does nothing) and whether alpha at or above the
// opaque value is clamped in the alpha displays.
struct PickerEnvironment {
  std::function<bool(RGBA&)> penColour;
  std::function<bool()> clampAlpha;
};
void SetPickerEnvironment(PickerEnvironment environment);
