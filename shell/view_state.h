// The state one image view keeps of its own (zoom, level, bank, display mode, blend type,
// bilinear display, margin), how it follows the document, how the view commands change it and
// which of them show as checked or enabled. Several views of one document each hold one.
#pragma once

#include <cstdint>

#include "model/img_inf.h"
#include "shell/view_render.h"

class CEnvOpt;

struct ViewState {
  int zoom = 100;                  // percent, 1..3200
  int level = IMG_ALL;             // 0..9, or IMG_ALL for every level side by side
  int bank = 0;                    // kept within the document's banks
  int displayMode = VIEWMODE_RGB;  // ViewDisplayMode
  int blendType = BLEND_ALPHA;     // ViewBlendType
  bool bilinear = false;
  int marginX = 50;
  int marginY = 50;
  int lastLevelCount = -1;  // levels when the level list was last filled
};

// After the document changed: the bank is clamped into the banks, the alpha and blend
// displays fall back to RGB without an alpha channel, and a shown level that no longer exists
// becomes all levels. Returns true when something changed.
bool FitViewToDocument(ViewState& v, const CImgInf& img);

// Render parameters for the view, the document and the options (with the shared background).
RenderParams MakeRenderParams(const ViewState& v, const CImgInf& img, const CEnvOpt& opt,
                              const CImgInf* background);

// The view commands that change only the view state: display modes (32783..32786), blend
// types (32787..32790), bilinear (32791), levels (32793..32803). Returns false for any other
// command or when the command is not available (an alpha display without an alpha channel, a
// level the document lacks); the state is then unchanged.
bool ApplyViewCommand(ViewState& v, const CImgInf& img, int id);
// Menu state of those commands for this view.
bool IsViewCommandEnabled(const ViewState& v, const CImgInf& img, int id);
bool IsViewCommandChecked(const ViewState& v, int id);
