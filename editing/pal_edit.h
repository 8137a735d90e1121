// The palette editing commands on the document a palette panel is attached to: selection
// commands, copy and paste of colours, colour drops and moves, colour change, tone adjustment,
// gradient, sort, reverse, rotate shift, unification of duplicates, deletion and the colour
// count. Each recorded command opens one history record, records the panel's selection and
// current bank with the change, sets the modified flag and commits; a command that cannot run
// records nothing and leaves the document as it was.
//
// Value edits change entries of the current bank only; order edits permute every bank and
// rewrite every pixel index so that the picture stays the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "model/clip_blocks.h"
#include "model/pal_order.h"
#include "model/rgba.h"

class CPalPanelModel;
class IClipboard;

// Selection commands (not recorded).
void PalSelectAll(CPalPanelModel& panel);
void PalSelectInvert(CPalPanelModel& panel);
bool PalSelectUnused(CPalPanelModel& panel);
// Display mode 0 compares red, green and blue, 1 alpha, 2 all four bytes.
bool PalSelectSameColour(CPalPanelModel& panel, int dispMode);

// Copy: the "Quovo_PalCol" block of the selected entries of the current bank.
bool PalCopyColours(const CPalPanelModel& panel, ClipBytes& block);
// Paste: the block's colours from the first selected entry (or 0) on.
bool PalPasteColours(CPalPanelModel& panel, const uint8_t* block, size_t length);
// The same through the clipboard's "Quovo_PalCol" format.
bool PalCopyToClipboard(const CPalPanelModel& panel, IClipboard& clip);
bool PalPasteFromClipboard(CPalPanelModel& panel, const IClipboard& clip);
bool PalCanPaste(const CPalPanelModel& panel, const IClipboard& clip);
// A colour block dropped as a copy onto the box `target`.
bool PalDropCopyColours(CPalPanelModel& panel, const uint8_t* block, size_t length, int target);
// The selected entries moved to the insertion point 0..colour count.
bool PalMoveColours(CPalPanelModel& panel, int insertPoint);

bool PalChangeColour(CPalPanelModel& panel, RGBA colour);
bool PalToneAdjust(CPalPanelModel& panel, int hue, int saturation, int brightness);
bool PalGradient(CPalPanelModel& panel, RGBA start, RGBA end, double slope, int target);
bool PalSort(CPalPanelModel& panel, const PalSortPrm& prm);
bool PalReverse(CPalPanelModel& panel);
bool PalRotate(CPalPanelModel& panel, int amount, bool currentBankOnly);
// The number of unified entries; 0 means there were no duplicates (string 20109) and nothing
// was recorded.
int PalUnify(CPalPanelModel& panel, const PalUnifyPrm& prm);

// Deletion of the selected colours: pixels that use a deleted colour take the nearest kept
// colour (mode 0) or the given index (mode 1, 0..kept count - 1).
struct PalDeletePrm {
  int mode = 0;
  int index = 0;
};
// Whether a pixel uses a colour the deletion would remove (the replacement dialog is needed).
bool PalDeleteNeedsReplacement(const CPalPanelModel& panel);
// Colours that would remain.
int PalDeleteRemaining(const CPalPanelModel& panel);
bool PalDeleteColours(CPalPanelModel& panel, const PalDeletePrm& prm, int commandId);
// The live lines of the colour count dialog for a new count: current count, colours to delete,
// used colours among them, colours to add; and how each is shown ("%d色", or "無し" for 0).
struct PalCountInfo {
  int current = 0;
  int remove = 0;
  int removeUsed = 0;
  int add = 0;
};
PalCountInfo PalColourCountInfo(const CPalPanelModel& panel, int count);
std::string PalCountText(int colours);
// Colour count 1..256 of every bank; fewer colours deletes the entries from the new count on.
bool PalSetColourCount(CPalPanelModel& panel, int count, const PalDeletePrm& prm);
