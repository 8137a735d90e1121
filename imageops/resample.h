// The engines that change an image's size: scaling with nearest neighbour, bilinear, bicubic
// and area averaging, the canvas resize of the image-size command, and the extension of visible
// colours into fully transparent pixels. Every engine returns an ImgResult code, builds its
// result in a second image and leaves its source unchanged.
#pragma once

#include "imageops/op_prms.h"
#include "imageops/progress_range.h"
#include "model/img_inf.h"

// Scaling as the scaling command runs it: palette images always with nearest neighbour, the
// two-pass reduction when the record asks for a separate reducing method, regions scaled.
int ScaleImage(ProgressRange* prog, const ScalingPrm& prm, const CImgInf& src, CImgInf& dst, int newW,
               int newH);
// One pass of one method (ITP_...); flags are ScalingPrm's SCLF_ bits. The source must have
// exactly one level. A method without an engine gives IMGRC_UNSUPPORTED.
int Resample(int method, ProgressRange* prog, const CImgInf& src, CImgInf& dst, int w, int h, int flags);
// A new canvas of newW x newH with the old image's top-left corner at (offX, offY); outside
// pixels follow the wrap mode or take the fill (an RGBA, or the cell index in r for palette
// images).
int CanvasResize(ProgressRange* prog, const CImgInf& src, CImgInf& dst, int newW, int newH, int offX,
                 int offY, int lapMode, RGBA fill);
// Colour extension into fully transparent pixels of every level, in place; passes -1 runs
// until every reachable pixel is filled.
int ExtendEdgeColours(ProgressRange* prog, CImgInf& image, int passes, bool loopLR, bool loopUD);
