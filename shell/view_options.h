// What the environment options mean for the views: the shared background image built from
// them, the render parameters they set, and what a change of options must refresh.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "model/img_inf.h"
#include "settings/env_options.h"

struct RenderParams;

// Loads an image file into `out` (the plug-in loaders); true on success.
using BackgroundLoader = std::function<bool(const std::string& path, CImgInf& out)>;

struct BackgroundBuild {
  CImgInf image;        // one level: 1 x 1 single colour, a two-colour tile, or the picture
  bool failed = false;  // the picture could not be loaded: single colour instead
  std::string message;  // the message to show when failed
};
// Builds the background for the options. When the picture cannot be loaded the result is the
// single colour, `opt.m_nBgType` becomes 0, and `message` holds "背景画像ファイル名：\n  <path>\n\n"
// (when the path is not empty) followed by "背景画像の読み込みに失敗しました。\n単色背景に設定します。".
BackgroundBuild BuildBackground(CEnvOpt& opt, const BackgroundLoader& load);

// Fills the option fields of render parameters: the flags (background zoomed when ENVF_BG_NOT_ZOOMED
// is clear, grid when ENVF_GRID is set), the opaque alpha, the clamp, the grid and the background.
void ApplyOptionsToRender(const CEnvOpt& opt, const CImgInf* background, RenderParams& p);

// What the change flags of CEnvOpt::Assign ask for after the options sheet's OK.
struct OptionsRefresh {
  bool rebuildBackground = false;  // ENVCHG_REDRAW and ENVCHG_BACKGROUND
  bool redrawViews = false;        // ENVCHG_REDRAW
};
OptionsRefresh RefreshForChange(uint32_t changeFlags);
