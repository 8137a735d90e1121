// Colour operations that change colours without moving pixels: tone adjustment of a copy,
// chroma and colour keying into alpha, and unification of the hidden colour of transparent
// pixels. Palette images change their bank entries, direct images their pixels. Levels are a
// level number or IMG_ALL, banks a bank number or PAL_ALL; results are ImgResult codes.
#pragma once

#include "imageops/op_prms.h"
#include "imageops/progress_range.h"
#include "model/col_sel.h"
#include "model/img_inf.h"

// Reads src and writes the adjusted colours into dst, which must have as many levels and banks.
// sel null: every entry.
int ToneAdjustImage(ProgressRange* prog, const CImgInf& src, CImgInf& dst, const ToneAdjPrm& prm, int level,
                    int bank, const CColSel* sel);
// One colour of the key: `opaque` is the environment's opaque alpha value.
void ChromaKeyColour(RGBA& colour, const ChromaKeyPrm& prm, uint8_t opaque);
// In place; switches the alpha channel on first when the image has none.
int ChromaKeyImage(ProgressRange* prog, CImgInf& image, const ChromaKeyPrm& prm, int level, int bank);
// In place; nothing happens without an alpha channel.
int UnifyTransparentColour(CImgInf& image, const UniTrsColPrm& prm, int level, int bank);
// The alpha values after `percent` and `offset` (rounded half away from zero), clamped into
// minAlpha..maxAlpha; with both bounds -1 nothing is clamped and each alpha byte keeps the low
// 8 bits of its value (the "8-bit mask" choice). Needs the alpha channel.
int ModifyAlpha(CImgInf& image, int percent, int offset, int minAlpha, int maxAlpha);
