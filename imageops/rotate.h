// Rotation by an arbitrary angle and shift by a possibly fractional offset. The fill is an RGBA
// for direct images, or a palette cell (index in r) for palette images. Both return an
// ImgResult code and build the result in dst, leaving src unchanged.
#pragma once

#include "imageops/op_prms.h"
#include "imageops/progress_range.h"
#include "model/img_inf.h"

int RotateImage(ProgressRange* prog, const CImgInf& src, CImgInf& dst, const ImgRotPrm& prm, RGBA fill);
int ShiftImage(ProgressRange* prog, const CImgInf& src, CImgInf& dst, const ImgShiftPrm& prm, RGBA fill);
