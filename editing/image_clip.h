// The image copy and paste-into-image commands of the view: copying one level (or all levels
// joined side by side) as an image-content block and a bitmap, and pasting a clipboard image
// into the current level, converting it to the document's kind first (a palette image with
// another palette becomes direct colour; a direct image is reduced onto the current bank).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "editing/clip_data.h"

class CImgInf;
class CPalDatIf;
class CQuovoDoc;
class CColRdctEngine;

// Runs a prepared reduction (the desktop program shows its progress dialog); false when it
// failed or was cancelled. Without one the reduction runs on the calling thread.
using ReduceRunner = std::function<bool(CColRdctEngine&)>;

// The two blocks of (level, bank); level IMG_ALL joins the levels side by side first.
bool BuildImageCopy(const CImgInf& img, int level, int bank, std::vector<ClipItem>& items);
bool ImageCopy(IClipboard& clip, const CImgInf& img, int level, int bank);
// Whether paste into the image is possible: valid levels and an image on the clipboard.
bool CanPasteImage(const IClipboard& clip, const CImgInf& img);

// Reduces a direct image onto the colours of a bank (a fixed palette of the bank's colours);
// `img` is replaced by the result. False (and `img` unchanged) on failure or cancel.
bool ReduceToBank(CImgInf& img, const CPalDatIf& bank, const ReduceRunner& run = {});

// Paste into the image: `pasted` converted as needed, then copied to (0, 0) of the level
// (IMG_ALL with allLevels: the side-by-side layout is split back into the levels) through
// the channel mask, in one history record. False when nothing changed.
bool PasteIntoImage(CQuovoDoc& doc, const CImgInf& pasted, int level, int bank, bool allLevels, uint32_t mask,
                    const ReduceRunner& run = {});
bool ImagePaste(CQuovoDoc& doc, const IClipboard& clip, int level, int bank, bool allLevels, uint32_t mask,
                const ReduceRunner& run = {});
