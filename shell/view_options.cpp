// The view background built from the environment options, and what option changes refresh.
#include "shell/view_options.h"

#include <algorithm>

#include "shell/view_render.h"

namespace {

// Red is the lowest byte, then green, then blue. The top byte is ignored and alpha is set to 255.
RGBA Colour(uint32_t c) { return RGBA{uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), 255}; }

}  // namespace

BackgroundBuild BuildBackground(CEnvOpt& opt, const BackgroundLoader& load) {
  BackgroundBuild r;
  // The tile size is clamped to 1..512. If CheckerFill fails, the single colour is used instead.
  if (opt.m_nBgType == ENV_BG_TILE && r.image.CheckerFill(std::clamp(opt.m_nTileSize, 1, 512),
                                                          Colour(opt.m_dwTileCol1), Colour(opt.m_dwTileCol2)))
    return r;
  if (opt.m_nBgType == ENV_BG_IMAGE) {
    CImgInf picture;
    // A picture is used only when there is a loader and a file name, and its first level loads
    // valid. An indexed picture also needs a valid palette.
    if (load && !opt.m_strBgImgFile.empty() && load(opt.m_strBgImgFile, picture) && picture.IsImgValid(0) &&
        (picture.GetImgType(0) == IMGTYPE_DIR || picture.IsPalValid(0))) {
      // Only the first level is used.
      picture.SetImgNum(1);
      r.image = std::move(picture);
      return r;
    }
    r.failed = true;
    if (!opt.m_strBgImgFile.empty()) r.message = "背景画像ファイル名：\n  " + opt.m_strBgImgFile + "\n\n";
    r.message += "背景画像の読み込みに失敗しました。\n単色背景に設定します。";
    // The option itself is switched to single colour, so later builds do not try the picture
    // again.
    opt.m_nBgType = ENV_BG_MONO;
  }
  r.image.SolidFill(1, 1, Colour(opt.m_dwMonoCol));
  return r;
}

void ApplyOptionsToRender(const CEnvOpt& opt, const CImgInf* background, RenderParams& p) {
  p.flags = 0;
  // Inverted: the environment flag says the background is not zoomed.
  if (!(opt.m_dwFlag & ENVF_BG_NOT_ZOOMED)) p.flags |= RENDERF_BG_ZOOMED;
  if (opt.m_dwFlag & ENVF_GRID) p.flags |= RENDERF_GRID;
  p.background = background;
  p.opaqueAlpha = opt.OpaqueAlpha();
  p.alphaType = opt.m_nAlpType;
  p.alphaClamp = (opt.m_dwFlag & ENVF_ALPHA_CLAMP) != 0;
  p.gridSize = opt.m_nGridSize;
  p.gridColour =
      RenderPixel(uint8_t(opt.m_dwGridCol), uint8_t(opt.m_dwGridCol >> 8), uint8_t(opt.m_dwGridCol >> 16));
}

OptionsRefresh RefreshForChange(uint32_t changeFlags) {
  OptionsRefresh r;
  r.redrawViews = (changeFlags & ENVCHG_REDRAW) != 0;
  // ENVCHG_BACKGROUND without ENVCHG_REDRAW asks for nothing.
  r.rebuildBackground = r.redrawViews && (changeFlags & ENVCHG_BACKGROUND) != 0;
  return r;
}
