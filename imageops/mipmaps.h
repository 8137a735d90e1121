// Mipmap levels: how many a base size offers, building one level from level 0 by box
// filtering, and generating a range of levels (palette images are filtered in direct colour
// and mapped back onto their bank by the colour reduction).
#pragma once

#include <functional>

#include "imageops/progress_range.h"
#include "model/img_inf.h"

class CColRdctEngine;

// Runs the prepared reduction that maps palette levels onto their bank (the desktop program
// shows its progress dialog); false when it failed or was cancelled. Without one the reduction
// runs on the calling thread.
using MipReduceRunner = std::function<bool(CColRdctEngine&)>;

// -1 when a side is above 512 or not a power of two; else min(log2 w, log2 h).
int MaxMipLevels(int width, int height);
// Builds level k (k >= 1) from level 0 with blocks of 2^k x 2^k; false when the level would be
// empty or memory is short. separate keeps fully transparent pixels out of visible colours.
bool MakeMipLevel(CImgInf& image, int k, bool separate);
// Levels first..last (at most 9) through `bank` for a palette image. Returns an ImgResult code;
// `made` receives the number of levels made. A failed reduction leaves the image as it was.
int GenerateMipLevels(ProgressRange* prog, CImgInf& image, int first, int last, int bank, bool separate,
                      int* made = nullptr, const MipReduceRunner& run = {});
