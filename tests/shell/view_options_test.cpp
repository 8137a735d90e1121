// The view background from the options, the render fields the options set, what a change of
// options refreshes, and the shell's fixed texts.
#include "shell/view_options.h"

#include <gtest/gtest.h>

#include "settings/prof_mng.h"
#include "settings/profile.h"
#include "shell/app_texts.h"
#include "shell/view_render.h"
#include "support/image_builders.h"

namespace {

// Returns the first four bytes of the level 0 cell, in r, g, b, a order.
RGBA PixelOf(const CImgInf& img, int x, int y) {
  const uint8_t* c = img.m_aryImg[0].Cell(x, y);
  return RGBA{c[0], c[1], c[2], c[3]};
}

TEST(ViewOptions, BackgroundOfEachType) {
  CEnvOpt o;
  o.m_nBgType = ENV_BG_TILE;
  o.m_nTileSize = 3;
  // A tile size of 3 makes a 6 x 6 pattern of two tiles each way, alternating in a checkerboard.
  // So (0,0) and (3,3) share the light colour and (3,0) has the dark one.
  BackgroundBuild b = BuildBackground(o, nullptr);
  EXPECT_FALSE(b.failed);
  ASSERT_TRUE(b.image.IsImgValid(0));
  EXPECT_EQ(b.image.m_aryImg[0].m_nWidth, 6);
  EXPECT_EQ(PixelOf(b.image, 0, 0), (RGBA{192, 192, 192, 255}));
  EXPECT_EQ(PixelOf(b.image, 3, 0), (RGBA{96, 96, 96, 255}));
  EXPECT_EQ(PixelOf(b.image, 3, 3), (RGBA{192, 192, 192, 255}));

  o.m_nBgType = ENV_BG_MONO;
  b = BuildBackground(o, nullptr);
  // A single-colour background is one pixel.
  EXPECT_EQ(b.image.m_aryImg[0].m_nWidth, 1);
  EXPECT_EQ(PixelOf(b.image, 0, 0), (RGBA{128, 128, 128, 255}));

  o.m_nBgType = ENV_BG_IMAGE;
  o.m_strBgImgFile = "/bg.png";
  // The loader is passed the configured path and succeeds only for it. The loaded multi-level
  // image is cut down to one image.
  b = BuildBackground(o, [](const std::string& path, CImgInf& out) {
    out = testutil::PaletteImage(5, 4, 8, 1, 2);
    return path == "/bg.png";
  });
  EXPECT_FALSE(b.failed);
  EXPECT_EQ(b.image.ImgNum(), 1);  // the first level only
  // A successful load leaves the option's background type as it was.
  EXPECT_EQ(o.m_nBgType, ENV_BG_IMAGE);
}

TEST(ViewOptions, FailedPictureFallsBackToTheSingleColour) {
  for (const char* path : {"/missing.png", ""}) {
    CEnvOpt o;
    o.m_nBgType = ENV_BG_IMAGE;
    o.m_strBgImgFile = path;
    // On failure BuildBackground changes the options themselves to mono and builds the mono pixel.
    // The message names the file only when the path is non-empty.
    const BackgroundBuild b = BuildBackground(o, [](const std::string&, CImgInf&) { return false; });
    EXPECT_TRUE(b.failed);
    EXPECT_EQ(o.m_nBgType, ENV_BG_MONO);
    EXPECT_EQ(PixelOf(b.image, 0, 0), (RGBA{128, 128, 128, 255}));
    const std::string tail = "背景画像の読み込みに失敗しました。\n単色背景に設定します。";
    EXPECT_EQ(b.message, *path ? "背景画像ファイル名：\n  /missing.png\n\n" + tail : tail);
  }
}

TEST(ViewOptions, RenderFieldsFromOptions) {
  CEnvOpt o;
  o.m_nAlpType = ENV_ALPHA_USER;
  o.m_nAlpUserVal = 77;
  o.m_dwFlag = ENVF_ALPHA_CLAMP | ENVF_GRID;  // background zoomed (bit 2 clear)
  o.m_dwGridCol = EnvColour(1, 2, 3);
  o.m_nGridSize = 9;
  const CImgInf bg;
  RenderParams p;
  // The enable bit of the options becomes the alphaClamp bool instead of a render flag. The grid
  // colour is converted from EnvColour to the render pixel format.
  ApplyOptionsToRender(o, &bg, p);
  EXPECT_EQ(p.flags, RENDERF_BG_ZOOMED | RENDERF_GRID);
  EXPECT_EQ(p.opaqueAlpha, 77);
  EXPECT_TRUE(p.alphaClamp);
  EXPECT_EQ(p.alphaType, ENV_ALPHA_USER);
  EXPECT_EQ(p.gridSize, 9);
  EXPECT_EQ(p.gridColour, RenderPixel(1, 2, 3));
  EXPECT_EQ(p.background, &bg);
  // p is reused here, so the flags are overwritten rather than added to. NOT_ZOOMED alone clears
  // both render flags.
  o.m_dwFlag = ENVF_BG_NOT_ZOOMED;
  ApplyOptionsToRender(o, &bg, p);
  EXPECT_EQ(p.flags, 0u);
}

TEST(ViewOptions, WhatAChangeRefreshes) {
  struct Case {
    const char* name;
    void (*edit)(CEnvOpt&);
    bool redraw, rebuild;
  } cases[] = {
      {"nothing", [](CEnvOpt&) {}, false, false},
      {"tile colour under mono", [](CEnvOpt& o) { o.m_dwTileCol1 = EnvColour(1, 1, 1); }, false, false},
      {"tile size under tiles", [](CEnvOpt& o) { o.m_nTileSize = 4; }, true, true},
      {"background type", [](CEnvOpt& o) { o.m_nBgType = ENV_BG_IMAGE; }, true, true},
      {"grid colour", [](CEnvOpt& o) { o.m_dwGridCol = EnvColour(0, 0, 1); }, true, false},
      {"user alpha under type 0", [](CEnvOpt& o) { o.m_nAlpUserVal = 9; }, false, false},
      {"Susie folder", [](CEnvOpt& o) { o.m_strSusieDir = "/s"; }, false, false},
      {"centred", [](CEnvOpt& o) { o.m_dwFlag ^= ENVF_CENTER; }, true, false},
  };
  // Each case edits a copy of default options and passes the change mask from Assign to
  // RefreshForChange. Edits to fields the current type leaves unused need nothing. Grid and
  // centring edits only redraw, and background edits also rebuild.
  for (const Case& c : cases) {
    CEnvOpt live;
    // Only this case starts from mono, which makes its tile colour edit one that the current type
    // does not use.
    if (std::string(c.name) == "tile colour under mono") live.m_nBgType = ENV_BG_MONO;
    CEnvOpt edited = live;
    c.edit(edited);
    const OptionsRefresh r = RefreshForChange(live.Assign(edited));
    EXPECT_EQ(r.redrawViews, c.redraw) << c.name;
    EXPECT_EQ(r.rebuildBackground, c.rebuild) << c.name;
  }
}

TEST(ViewOptions, GridFlagIsStoredWithTheOtherFlags) {
  CEnvOpt o;
  o.m_dwFlag |= ENVF_GRID;
  CProfMng mng;
  CProfile prof(&mng.Root());
  // A round trip through a profile on a fresh manager, loaded into a default object, must keep the
  // grid bit.
  ASSERT_TRUE(o.Save(prof));
  CEnvOpt back;
  back.Load(prof);
  EXPECT_TRUE(back.m_dwFlag & ENVF_GRID);
}

TEST(AppTexts, VersionAndHelp) {
  // The minor and build numbers are zero-padded to two digits. HelpFilePath swaps the extension
  // for .chm, or appends .chm when there is none, and keeps the case of the stem.
  EXPECT_EQ(VersionText(1, 6, 0), "1.06.00");
  EXPECT_EQ(AboutVersionLine(VersionText(0, 1, 12)), "Ver 0.01.12");
  EXPECT_EQ(HelpFilePath("/opt/q/quovo"), "/opt/q/quovo.chm");
  EXPECT_EQ(HelpFilePath("/opt/q/Quovo.exe"), "/opt/q/Quovo.chm");
  EXPECT_EQ(HelpMissingMessage("/h.chm"), "ヘルプファイルが見つかりませんでした。\n\n  /h.chm");
}

}  // namespace
