// A view's own state: following the document, the view commands and their menu state.
#include "shell/view_state.h"

#include <gtest/gtest.h>

#include "settings/env_options.h"
#include "shell/command_ids.h"
#include "support/image_builders.h"

namespace {

// Every field starts out of range for a palette image with 3 banks, 2 levels and no alpha. One fit
// clamps bank 7 to the last index 2, turns blend mode into RGB, and sends level 2 (only 0 and 1
// exist) back to IMG_ALL, returning true because something changed.
TEST(ViewState, FollowsTheDocument) {
  ViewState v;
  v.bank = 7;
  v.displayMode = VIEWMODE_BLEND;
  v.level = 2;
  const CImgInf pal = testutil::PaletteImage(8, 8, 4, 3, 2, false);  // 3 banks, 2 levels, no alpha
  EXPECT_TRUE(FitViewToDocument(v, pal));
  EXPECT_EQ(v.bank, 2);
  EXPECT_EQ(v.displayMode, VIEWMODE_RGB);
  EXPECT_EQ(v.level, IMG_ALL);
  // Fitting the already fitted state returns false, so the result reports a change and not mere
  // validity.
  EXPECT_FALSE(FitViewToDocument(v, pal));
  v.displayMode = VIEWMODE_HIDDEN;  // hidden stays without alpha
  EXPECT_FALSE(FitViewToDocument(v, pal));
}

// Each case starts from a default ViewState, so refused commands show the defaults: RGB mode,
// alpha blend and IMG_ALL. The refused cases are alpha view without an alpha channel, level 2 on a
// two-level image, and zoom, which is not a view command.
TEST(ViewState, CommandsChangeTheStateWhenAvailable) {
  const CImgInf plain = testutil::DirectImage(8, 8, 2, false);
  const CImgInf alpha = testutil::DirectImage(8, 8, 1, true);
  struct Case {
    const CImgInf* img;
    int id;
    bool applied;
    int mode, blend, level;
  } cases[] = {
      {&alpha, CMD_VIEW_BLEND, true, VIEWMODE_BLEND, BLEND_ALPHA, IMG_ALL},
      {&plain, CMD_VIEW_ALPHA, false, VIEWMODE_RGB, BLEND_ALPHA, IMG_ALL},
      {&plain, CMD_VIEW_HIDDEN, true, VIEWMODE_HIDDEN, BLEND_ALPHA, IMG_ALL},
      {&alpha, CMD_BLEND_MUL, true, VIEWMODE_RGB, BLEND_MUL, IMG_ALL},
      {&plain, CMD_LEVEL_0 + 1, true, VIEWMODE_RGB, BLEND_ALPHA, 1},
      {&plain, CMD_LEVEL_0 + 2, false, VIEWMODE_RGB, BLEND_ALPHA, IMG_ALL},
      {&plain, CMD_ZOOM_IN, false, VIEWMODE_RGB, BLEND_ALPHA, IMG_ALL},
  };
  for (const Case& c : cases) {
    ViewState v;
    EXPECT_EQ(ApplyViewCommand(v, *c.img, c.id), c.applied) << c.id;
    EXPECT_EQ(v.displayMode, c.mode) << c.id;
    EXPECT_EQ(v.blendType, c.blend) << c.id;
    EXPECT_EQ(v.level, c.level) << c.id;
    // An applied command must also be checked in the menu, so the state and IsViewCommandChecked
    // stay in step.
    if (c.applied) {
      EXPECT_TRUE(IsViewCommandChecked(v, c.id)) << c.id;
    }
  }
  // Bilinear is a toggle: both presses report applied, and the second turns it off again.
  ViewState v;
  ASSERT_TRUE(ApplyViewCommand(v, plain, CMD_VIEW_BILINEAR));
  EXPECT_TRUE(v.bilinear);
  ASSERT_TRUE(ApplyViewCommand(v, plain, CMD_VIEW_BILINEAR));
  EXPECT_FALSE(v.bilinear);
  // The untouched level is IMG_ALL, so only the all-levels item carries the check mark.
  EXPECT_TRUE(IsViewCommandChecked(v, CMD_LEVEL_ALL));
  EXPECT_FALSE(IsViewCommandChecked(v, CMD_LEVEL_0));
}

// The image and background come back as the same addresses, while the view fields and options are
// copied. The grid flag becomes RENDERF_GRID, and ENV_ALPHA_128 becomes an opaque alpha of 128.
TEST(ViewState, RenderParametersCarryViewAndOptions) {
  const CImgInf img = testutil::PaletteImage(8, 8, 4, 2);
  const CImgInf bg;
  ViewState v;
  v.zoom = 300;
  v.level = 0;
  v.bank = 1;
  v.bilinear = true;
  CEnvOpt o;
  o.m_dwFlag |= ENVF_GRID;
  o.m_nAlpType = ENV_ALPHA_128;
  const RenderParams p = MakeRenderParams(v, img, o, &bg);
  EXPECT_EQ(p.image, &img);
  EXPECT_EQ(p.zoom, 300);
  EXPECT_EQ(p.level, 0);
  EXPECT_EQ(p.bank, 1);
  EXPECT_TRUE(p.bilinear);
  EXPECT_EQ(p.flags, RENDERF_GRID);  // default options keep the background at screen size
  EXPECT_EQ(p.opaqueAlpha, 128);
  EXPECT_EQ(p.background, &bg);
}

}  // namespace
