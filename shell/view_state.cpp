// View state: following the document and the view commands.
#include "shell/view_state.h"

#include <algorithm>

#include "settings/env_options.h"
#include "shell/command_ids.h"
#include "shell/view_options.h"

namespace {

// IMG_ALL always counts as present; any other level must be below both the document's level count
// and kMaxLevels.
bool LevelExists(const CImgInf& img, int level) {
  return level == IMG_ALL || (level >= 0 && level < std::min(img.ImgNum(), kMaxLevels));
}

}  // namespace

// The copy taken first lets the return compare the four fields this adjusts; blend type, bilinear
// and the margins are left as they are. Example: bank 5 in a document with 3 banks becomes 2, and
// any bank becomes 0 when there are no banks.
bool FitViewToDocument(ViewState& v, const CImgInf& img) {
  const ViewState before = v;
  v.bank = img.PalNum() > 0 ? std::clamp(v.bank, 0, img.PalNum() - 1) : 0;
  if (!img.HasAlpha() && (v.displayMode == VIEWMODE_ALPHA || v.displayMode == VIEWMODE_BLEND))
    v.displayMode = VIEWMODE_RGB;
  if (!LevelExists(img, v.level)) v.level = IMG_ALL;
  v.zoom = std::clamp(v.zoom, kZoomMin, kZoomMax);
  return before.bank != v.bank || before.displayMode != v.displayMode || before.level != v.level ||
         before.zoom != v.zoom;
}

// The options are applied first, so the view's own fields below override anything
// ApplyOptionsToRender set for them; p keeps a pointer to img, which must outlive it.
RenderParams MakeRenderParams(const ViewState& v, const CImgInf& img, const CEnvOpt& opt,
                              const CImgInf* background) {
  RenderParams p;
  ApplyOptionsToRender(opt, background, p);
  p.image = &img;
  p.zoom = v.zoom;
  p.level = v.level;
  p.bank = v.bank;
  p.displayMode = v.displayMode;
  p.blendType = v.blendType;
  p.bilinear = v.bilinear;
  return p;
}

// Any id that is not a mode or blend command goes to LevelOfCommand, and a negative result leaves
// it disabled.
bool IsViewCommandEnabled(const ViewState&, const CImgInf& img, int id) {
  switch (id) {
    case CMD_VIEW_RGB:
    case CMD_VIEW_HIDDEN:
    case CMD_VIEW_BILINEAR: return true;
    case CMD_VIEW_ALPHA:
    case CMD_VIEW_BLEND:
    case CMD_BLEND_ALPHA:
    case CMD_BLEND_ADD:
    case CMD_BLEND_SUB:
    case CMD_BLEND_MUL: return img.HasAlpha();
    default: {
      const int level = LevelOfCommand(id);
      return level >= 0 && LevelExists(img, level);
    }
  }
}

bool IsViewCommandChecked(const ViewState& v, int id) {
  // This relies on the command ids running consecutively in enum order, so CMD_VIEW_RGB + 2 is the
  // blend display and CMD_BLEND_ALPHA + 3 is multiply.
  if (id >= CMD_VIEW_RGB && id <= CMD_VIEW_HIDDEN) return v.displayMode == id - CMD_VIEW_RGB;
  if (id >= CMD_BLEND_ALPHA && id <= CMD_BLEND_MUL) return v.blendType == id - CMD_BLEND_ALPHA;
  if (id == CMD_VIEW_BILINEAR) return v.bilinear;
  const int level = LevelOfCommand(id);
  return level >= 0 && v.level == level;
}

bool ApplyViewCommand(ViewState& v, const CImgInf& img, int id) {
  // Checking availability first is what leaves the state untouched whenever false is returned.
  if (!IsViewCommandEnabled(v, img, id)) return false;
  if (id >= CMD_VIEW_RGB && id <= CMD_VIEW_HIDDEN) {
    v.displayMode = id - CMD_VIEW_RGB;
  } else if (id >= CMD_BLEND_ALPHA && id <= CMD_BLEND_MUL) {
    v.blendType = id - CMD_BLEND_ALPHA;
  } else if (id == CMD_VIEW_BILINEAR) {
    // Each call toggles, so applying the command twice restores the setting.
    v.bilinear = !v.bilinear;
  } else {
    v.level = LevelOfCommand(id);
  }
  return true;
}
