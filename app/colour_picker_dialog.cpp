// The colour picker dialog (placeholder: refuses until the picker is built).
#include "app/colour_picker_dialog.h"

bool PickColour(QWidget*, RGBA&, uint32_t, const PickerPreview&, CColPickerModel*) { return false; }
