// The view renderer on small fixtures: nearest and bilinear sampling, display modes and blend
// types, palette entries past the colour count, the hatch under smaller levels, the grids,
// region outlines, and the independence of the result from how the area is split.
#include "shell/view_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/image_builders.h"

namespace {

// Fills everything outside the image or its levels. It is distinct from every fixture colour.
constexpr uint32_t kWindow = RenderPixel(1, 2, 3);

// The casts narrow without checking, so callers pass 0 to 255.
uint32_t Px(int r, int g, int b) { return RenderPixel(uint8_t(r), uint8_t(g), uint8_t(b)); }

// A w x h direct image whose pixels are given row by row.
CImgInf Direct(int w, int h, const std::vector<RGBA>& pixels, bool alpha) {
  CImgInf img;
  CImgDatIf p;
  p.Create(IMGTYPE_DIR, w, h);
  // Pixel i is written at byte i * 4, so the plane is treated as packed rows of w pixels. pixels
  // must hold at least w * h entries.
  for (int i = 0; i < w * h; ++i) std::memcpy(p.m_pData + i * 4, &pixels[size_t(i)], 4);
  img.m_aryImg.push_back(std::move(p));
  img.SetAlphaFlag(alpha);
  img.Renumber();
  return img;
}

CImgInf Solid(RGBA c) { return Direct(1, 1, {c}, false); }

RenderParams Params(const CImgInf& img, int zoom) {
  RenderParams p;
  p.image = &img;
  p.zoom = zoom;
  p.windowColour = kWindow;
  return p;
}

// Renders a whole area into a fresh buffer, with a stride wider than the area.
struct Frame {
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  // The row stride is w + 3 pixels, to match Render's buffer. The three extra pixels per row are
  // never compared.
  uint32_t at(int x, int y) const { return px[size_t(y) * size_t(w + 3) + size_t(x)]; }
};
Frame Render(const RenderParams& p, CRect area) {
  Frame f;
  f.w = area.Width();
  f.h = area.Height();
  // The buffer starts filled with a fixed value. The stride is passed in bytes: (w + 3) * 4.
  f.px.assign(size_t(f.w + 3) * size_t(f.h), 0xDEADBEEF);
  RenderView(p, area, f.px.data(), ptrdiff_t(f.w + 3) * 4);
  return f;
}
Frame RenderAll(const RenderParams& p) {
  int w, h;
  // RenderLayoutSize gives the zoomed size of the shown level or levels. The area then covers
  // exactly that, from the origin.
  RenderLayoutSize(p, w, h);
  return Render(p, CRect{0, 0, w, h});
}

TEST(ViewRender, NearestAt300PercentRepeatsEachPixelThreeTimes) {
  const RGBA a{10, 20, 30, 255}, b{40, 50, 60, 255}, c{70, 80, 90, 255}, d{100, 110, 120, 255};
  const CImgInf img = Direct(2, 2, {a, b, c, d}, false);
  // 2 x 2 at 300 % gives 6 x 6, and each source pixel fills a 3 x 3 block.
  const Frame f = RenderAll(Params(img, 300));
  ASSERT_EQ(f.w, 6);
  ASSERT_EQ(f.h, 6);
  const uint32_t pa = Px(10, 20, 30), pb = Px(40, 50, 60), pc = Px(70, 80, 90), pd = Px(100, 110, 120);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x)
      EXPECT_EQ(f.at(x, y), y < 3 ? (x < 3 ? pa : pb) : (x < 3 ? pc : pd)) << x << "," << y;
}

TEST(ViewRender, BilinearAt300PercentInterpolatesFromPixelCentres) {
  // Red runs 0 -> 255 left to right, green 0 -> 255 top to bottom.
  const CImgInf img =
      Direct(2, 2, {{0, 0, 9, 255}, {255, 0, 9, 255}, {0, 255, 9, 255}, {255, 255, 9, 255}}, false);
  RenderParams p = Params(img, 300);
  p.bilinear = true;
  const Frame f = RenderAll(p);
  // u = x / 3 - 0.5 raised to 0; value = u's fraction x 255, truncated; the last column clamps.
  const int ramp[6] = {0, 0, 42, 127, 212, 255};
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(f.at(x, y), Px(ramp[x], ramp[y], 9)) << x << "," << y;
}

TEST(ViewRender, PaletteIndexPastTheColourCountShowsTheStoredEntry) {
  CImgInf img = testutil::PaletteImage(3, 1, 4);
  // Index 9 is past the count of 4 but inside the stored array, so its entry is drawn as stored.
  // Index 200 shows the untouched entry, all zero.
  img.m_aryPal[0].m_pCol[9] = RGBA{1, 99, 7, 255};  // stored past the count of 4
  img.m_aryImg[0].Cell(0, 0)[0] = 9;
  img.m_aryImg[0].Cell(1, 0)[0] = 2;
  img.m_aryImg[0].Cell(2, 0)[0] = 200;  // never written: zero
  const Frame f = RenderAll(Params(img, 100));
  const RGBA e2 = img.m_aryPal[0].m_pCol[2];
  EXPECT_EQ(f.at(0, 0), Px(1, 99, 7));
  EXPECT_EQ(f.at(1, 0), Px(e2.r, e2.g, e2.b));
  EXPECT_EQ(f.at(2, 0), Px(0, 0, 0));
}

TEST(ViewRender, BankIsChosenAndClamped) {
  const CImgInf img = testutil::PaletteImage(1, 1, 4, 3);
  const uint8_t idx = img.m_aryImg[0].Cell(0, 0)[0];
  // A bank past the last of three clamps to 2, and a negative bank clamps to 0.
  for (auto [bank, shown] : {std::pair{0, 0}, {2, 2}, {7, 2}, {-3, 0}}) {
    RenderParams p = Params(img, 100);
    p.bank = bank;
    const RGBA c = img.m_aryPal[size_t(shown)].m_pCol[idx];
    EXPECT_EQ(RenderAll(p).at(0, 0), Px(c.r, c.g, c.b)) << bank;
  }
}

// One 1 x 1 pixel f drawn over a fixed background with the given mode, blend, alpha type, opaque
// value and clamp setting.
struct BlendCase {
  const char* name;
  int mode;
  int blendType;
  int alphaType;
  uint8_t opaque;
  bool clamp;
  RGBA f;
  uint32_t expected;
};

TEST(ViewRender, DisplayModesAndBlendTypes) {
  const RGBA f{200, 100, 50, 128};
  const CImgInf bg = Solid(RGBA{100, 150, 250, 255});
  // Alpha blend with m = 128 and o = 255: red 100 + 128 * 100 / 255 = 150, green 150 - 6400 / 255
  // = 125, blue 250 - 25600 / 255 = 150. Clamp off with o = 128 and m = 200: green 150 - 78 = 72,
  // and red 256 and blue -62 clamp. Add, subtract (background minus image) and multiply (F * B /
  // 255) ignore the alpha.
  const BlendCase cases[] = {
      {"rgb", VIEWMODE_RGB, 0, 0, 255, false, f, Px(200, 100, 50)},
      {"alpha shows grey", VIEWMODE_ALPHA, 0, 0, 255, false, f, Px(128, 128, 128)},
      // B + m (F - B) / o, truncated toward zero.
      {"alpha blend", VIEWMODE_BLEND, BLEND_ALPHA, 0, 255, false, f, Px(150, 125, 150)},
      {"add", VIEWMODE_BLEND, BLEND_ADD, 0, 255, false, f, Px(255, 250, 255)},
      {"subtract", VIEWMODE_BLEND, BLEND_SUB, 0, 255, false, f, Px(0, 50, 200)},
      {"multiply", VIEWMODE_BLEND, BLEND_MUL, 0, 255, false, f, Px(78, 58, 49)},
      // 128 opaque, pixel alpha 200: clamped to fully opaque, or overshooting and clamped.
      {"clamp on", VIEWMODE_BLEND, BLEND_ALPHA, 1, 128, true, {200, 100, 50, 200}, Px(200, 100, 50)},
      {"clamp off", VIEWMODE_BLEND, BLEND_ALPHA, 1, 128, false, {200, 100, 50, 200}, Px(255, 72, 0)},
      {"clamp ignored for type 0", VIEWMODE_BLEND, BLEND_ALPHA, 0, 255, true, f, Px(150, 125, 150)},
      // An opaque value of 0 acts as 1 instead of dividing by zero.
      {"opaque 0, alpha 0", VIEWMODE_BLEND, BLEND_ALPHA, 2, 0, false, {200, 100, 50, 0}, Px(100, 150, 250)},
      {"opaque 0, alpha 1", VIEWMODE_BLEND, BLEND_ALPHA, 2, 0, false, {200, 100, 50, 1}, Px(200, 100, 50)},
      {"hidden", VIEWMODE_HIDDEN, 0, 0, 255, false, f, kWindow},
  };
  for (const BlendCase& c : cases) {
    const CImgInf img = Direct(1, 1, {c.f}, true);
    RenderParams p = Params(img, 100);
    p.displayMode = c.mode;
    p.blendType = c.blendType;
    p.alphaType = c.alphaType;
    p.opaqueAlpha = c.opaque;
    p.alphaClamp = c.clamp;
    p.background = &bg;
    EXPECT_EQ(RenderAll(p).at(0, 0), c.expected) << c.name;
    // The single-pixel entry point must give the same colour as the area render.
    EXPECT_EQ(RenderLevelPixel(p, 0, 0, 0), c.expected) << c.name;
  }
}

// The alpha and blend modes need image alpha, and blend also needs a background. Without them the
// pixel shows its plain RGB.
TEST(ViewRender, AlphaModesFallBackToRgb) {
  const RGBA f{200, 100, 50, 0};
  const CImgInf bg = Solid(RGBA{1, 1, 1, 255});
  const CImgInf noAlpha = Direct(1, 1, {f}, false);
  const CImgInf withAlpha = Direct(1, 1, {f}, true);
  struct Case {
    const CImgInf* img;
    int mode;
    const CImgInf* background;
  } cases[] = {
      {&noAlpha, VIEWMODE_ALPHA, &bg},
      {&noAlpha, VIEWMODE_BLEND, &bg},
      {&withAlpha, VIEWMODE_BLEND, nullptr},  // no background
  };
  for (const Case& c : cases) {
    RenderParams p = Params(*c.img, 100);
    p.displayMode = c.mode;
    p.background = c.background;
    EXPECT_EQ(RenderAll(p).at(0, 0), Px(200, 100, 50)) << c.mode;
  }
}

TEST(ViewRender, BackgroundFollowsZoomOrScreen) {
  // A 2 x 1 background, black then white; a transparent image at 200 %.
  const CImgInf bg = Direct(2, 1, {{0, 0, 0, 255}, {255, 255, 255, 255}}, false);
  const CImgInf img = Direct(2, 1, {{9, 9, 9, 0}, {9, 9, 9, 0}}, true);
  RenderParams p = Params(img, 200);
  p.displayMode = VIEWMODE_BLEND;
  p.background = &bg;
  const uint32_t k = Px(0, 0, 0), w = Px(255, 255, 255);
  // Without RENDERF_BG_ZOOMED each screen pixel takes the next background pixel. With it, the
  // background is scaled by the 200 % zoom, giving k,k,w,w.
  Frame f = RenderAll(p);  // screen pixels: the background keeps its size
  EXPECT_EQ((std::vector<uint32_t>{f.at(0, 0), f.at(1, 0), f.at(2, 0), f.at(3, 0)}),
            (std::vector{k, w, k, w}));
  p.flags |= RENDERF_BG_ZOOMED;
  f = RenderAll(p);
  EXPECT_EQ((std::vector<uint32_t>{f.at(0, 0), f.at(1, 0), f.at(2, 0), f.at(3, 0)}),
            (std::vector{k, k, w, w}));
}

// Alpha type 2 divides by opaqueAlpha. The reference uses C++ int division, which truncates toward
// zero before the clamp.
TEST(ViewRender, BlendDivisionMatchesPlainIntegerArithmetic) {
  // Every alpha against a spread of colour differences, for several opaque values.
  const CImgInf bg = Solid(RGBA{0, 128, 255, 255});
  for (int opaque : {1, 3, 128, 200, 255}) {
    std::vector<RGBA> px;
    for (int m = 0; m < 256; ++m)
      px.push_back(RGBA{uint8_t(255 - m), uint8_t(m), uint8_t(m / 2), uint8_t(m)});
    const CImgInf img = Direct(256, 1, px, true);
    RenderParams p = Params(img, 100);
    p.displayMode = VIEWMODE_BLEND;
    p.background = &bg;
    p.opaqueAlpha = uint8_t(opaque);
    p.alphaType = 2;
    const Frame f = RenderAll(p);
    for (int m = 0; m < 256; ++m) {
      auto ch = [&](int fc, int bc) { return std::clamp(bc + m * (fc - bc) / opaque, 0, 255); };
      const RGBA c = px[size_t(m)];
      ASSERT_EQ(f.at(m, 0), Px(ch(c.r, 0), ch(c.g, 128), ch(c.b, 255))) << opaque << " " << m;
    }
  }
}

// Sweeps 255 opaque values × 256 alphas × 256 colours. ASSERT stops at the first mismatch, so a
// failure reports only one pixel.
TEST(ViewRender, BlendArithmeticIsExactForEveryAlphaDifferenceAndOpaqueValue) {
  // Pixel (x, y): colour x in every channel, alpha y; the background covers every sign of
  // the difference: red behind 0, green behind 255, blue behind 128.
  std::vector<RGBA> px;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) px.push_back(RGBA{uint8_t(x), uint8_t(x), uint8_t(x), uint8_t(y)});
  const CImgInf img = Direct(256, 256, px, true);
  const CImgInf bg = Solid(RGBA{0, 255, 128, 255});
  RenderParams p = Params(img, 100);
  p.displayMode = VIEWMODE_BLEND;
  p.background = &bg;
  p.alphaType = 2;
  for (int o = 1; o <= 255; ++o) {
    p.opaqueAlpha = uint8_t(o);
    const Frame f = RenderAll(p);
    for (int m = 0; m < 256; ++m)
      for (int x = 0; x < 256; ++x) {
        auto ch = [&](int bc) { return std::clamp(bc + m * (x - bc) / o, 0, 255); };
        ASSERT_EQ(f.at(x, m), Px(ch(0), ch(255), ch(128)))
            << "opaque " << o << " alpha " << m << " colour " << x;
      }
  }
}

// Add is F + B, subtract is B - F, and multiply is F * B / 255, each clamped. At 100 % the zoomed
// background lines up with the image one to one.
TEST(ViewRender, TwoColourBlendsAreExactForEveryPair) {
  // Image colour x over background colour y, every pair, through a zoomed background.
  std::vector<RGBA> fg, back;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      fg.push_back(RGBA{uint8_t(x), uint8_t(255 - x), uint8_t(x), 255});
      back.push_back(RGBA{uint8_t(y), uint8_t(y), uint8_t(255 - y), 255});
    }
  const CImgInf img = Direct(256, 256, fg, true);
  const CImgInf bg = Direct(256, 256, back, false);
  for (int type : {BLEND_ADD, BLEND_SUB, BLEND_MUL}) {
    RenderParams p = Params(img, 100);
    p.displayMode = VIEWMODE_BLEND;
    p.blendType = type;
    p.background = &bg;
    p.flags = RENDERF_BG_ZOOMED;
    const Frame f = RenderAll(p);
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) {
        auto ch = [&](int fc, int bc) {
          const int v = type == BLEND_ADD ? fc + bc : type == BLEND_SUB ? bc - fc : fc * bc / 255;
          return std::clamp(v, 0, 255);
        };
        ASSERT_EQ(f.at(x, y), Px(ch(x, y), ch(255 - x, y), ch(x, 255 - y))) << type << " " << x << "," << y;
      }
  }
}

TEST(ViewRender, PaletteAndPictureBackgrounds) {
  const CImgInf clear = Direct(8, 4, std::vector<RGBA>(32, RGBA{50, 60, 70, 0}), true);
  // A palette background of three columns.
  CImgInf palBg = testutil::PaletteImage(3, 1, 3);
  // Column x holds palette index 2 - x, so the columns show the entries in reverse.
  for (int x = 0; x < 3; ++x) palBg.m_aryImg[0].Cell(x, 0)[0] = uint8_t(2 - x);
  // A picture wider than the area.
  std::vector<RGBA> wide;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 500; ++x) wide.push_back(RGBA{uint8_t(x), uint8_t(y * 40), 7, 255});
  const CImgInf picture = Direct(500, 3, wide, false);
  // At both zooms the palette background repeats every three screen columns, which shows it
  // follows the screen rather than the zoom. The 500-wide picture is wider than every area tested,
  // so only its rows repeat.
  for (int zoom : {100, 300}) {
    RenderParams p = Params(clear, zoom);
    p.displayMode = VIEWMODE_BLEND;
    p.background = &palBg;
    Frame f = RenderAll(p);
    for (int x = 0; x < f.w; ++x) {
      const RGBA c = palBg.m_aryPal[0].m_pCol[2 - x % 3];
      ASSERT_EQ(f.at(x, 1), Px(c.r, c.g, c.b)) << zoom << " " << x;
    }
    p.background = &picture;
    f = RenderAll(p);
    for (int y = 0; y < f.h; ++y)
      for (int x = 0; x < f.w; ++x)
        ASSERT_EQ(f.at(x, y), Px(x, (y % 3) * 40, 7)) << zoom << " " << x << "," << y;
  }
}

// Levels 4 x 4, 2 x 2 and 1 x 1 sit side by side at x 0, 4 and 6. The layout is 7 wide and as tall
// as level 0. The rows below a smaller level are drawn in the two hatch colours.
TEST(ViewRender, AllLevelsSideBySideWithHatchUnderSmallerLevels) {
  const CImgInf img = testutil::DirectImage(4, 4, 3);  // 4x4, 2x2, 1x1
  RenderParams p = Params(img, 100);
  p.level = IMG_ALL;
  const Frame f = RenderAll(p);
  ASSERT_EQ(f.w, 7);
  ASSERT_EQ(f.h, 4);
  for (int level = 0; level < 3; ++level) {
    const int left = level == 0 ? 0 : level == 1 ? 4 : 6;
    const CImgDatIf& plane = img.m_aryImg[size_t(level)];
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < plane.m_nWidth; ++x) {
        const uint32_t got = f.at(left + x, y);
        if (y < plane.m_nHeight) {
          const uint8_t* c = plane.Cell(x, y);
          EXPECT_EQ(got, Px(c[0], c[1], c[2])) << level << ":" << x << "," << y;
        } else {
          EXPECT_TRUE(got == kHatchInk || got == kHatchPaper) << level << ":" << x << "," << y;
        }
      }
  }
  // The hatch is a pattern, not a fill.
  EXPECT_EQ(f.at(5, 3), kHatchInk);
  EXPECT_EQ(f.at(4, 3), kHatchPaper);
}

TEST(ViewRender, AreaOutsideTheImageAndMissingLevelsShowTheWindowColour) {
  const CImgInf img = testutil::DirectImage(2, 2);
  RenderParams p = Params(img, 100);
  // Frame (0,0) is layout (-1,-1), and frame (3,1) is layout (2,0), past the width of 2.
  const Frame f = Render(p, CRect{-1, -1, 3, 3});
  EXPECT_EQ(f.at(0, 0), kWindow);
  EXPECT_EQ(f.at(3, 1), kWindow);
  EXPECT_NE(f.at(1, 1), kWindow);
  // The image has no level 4, and an empty image has no level at all. Both draw only the window
  // colour.
  p.level = 4;
  EXPECT_EQ(Render(p, CRect{0, 0, 2, 2}).at(0, 0), kWindow);
  const CImgInf empty;
  EXPECT_EQ(Render(Params(empty, 100), CRect{0, 0, 1, 1}).at(0, 0), kWindow);
}

// Pixels where a render with the grid differs from one without.
std::vector<std::pair<int, int>> GridPixels(const CImgInf& img, int zoom, int gridSize,
                                            Frame* withGrid = nullptr) {
  // Renders twice, differing only in RENDERF_GRID. The returned list is every pixel the grid
  // changed.
  RenderParams p = Params(img, zoom);
  p.gridSize = gridSize;
  p.gridColour = Px(255, 0, 0);
  const Frame plain = RenderAll(p);
  p.flags |= RENDERF_GRID;
  const Frame grid = RenderAll(p);
  std::vector<std::pair<int, int>> diff;
  for (int y = 0; y < grid.h; ++y)
    for (int x = 0; x < grid.w; ++x)
      if (grid.at(x, y) != plain.at(x, y)) diff.emplace_back(x, y);
  if (withGrid) *withGrid = grid;
  return diff;
}

TEST(ViewRender, GridAppearsOnlyWhenCellsAreLargeEnough) {
  // Black so that every dot shows.
  CImgInf img = testutil::DirectImage(64, 64);
  // Zeroes the RGB bytes of each pixel and leaves its alpha.
  for (size_t i = 0; i < img.m_aryImg[0].PixelCount(); ++i)
    std::memset(img.m_aryImg[0].m_pData + i * 4, 0, 3);
  // A 16-pixel grid is not drawn at 4 screen pixels per cell but is drawn at 8. A 1-pixel grid is
  // not drawn at 3 screen pixels per cell but is drawn at 6.
  struct Case {
    int zoom, grid;
    bool drawn;
  } cases[] = {
      {25, 16, false},  // a cell of 4 screen pixels
      {50, 16, true},   // 8
      {300, 1, false},  // grid 1 needs 6 screen pixels per level pixel
      {600, 1, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(!GridPixels(img, c.zoom, c.grid).empty(), c.drawn) << c.zoom << " " << c.grid;
}

TEST(ViewRender, GridDotsAt1600Percent) {
  CImgInf img = Direct(2, 2, {{0, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}}, false);
  Frame f;
  GridPixels(img, 1600, 16, &f);
  // At 1600 % each image pixel is 16 screen pixels, so x 16 is the boundary between the two
  // pixels. Pixel boundaries use the dimmer red. Where the two grids meet, as at (16, 0), the main
  // colour wins.
  const uint32_t main = Px(255, 0, 0), pixel = Px(170, 0, 0), black = Px(0, 0, 0);
  struct Dot {
    int x, y;
    uint32_t colour;
  } dots[] = {
      {0, 0, main},    {0, 2, main},    {0, 1, black},   {0, 4, main},  // main grid line at level x 0
      {2, 0, main},    {3, 0, black},                                   // main grid row 0, every second pixel
      {16, 0, main},   {16, 4, pixel},  {16, 2, black},  {16, 1, black},  // pixel boundary x 16: every fourth
      {20, 16, pixel}, {18, 16, black}, {17, 17, black},
  };
  for (const Dot& d : dots) EXPECT_EQ(f.at(d.x, d.y), d.colour) << d.x << "," << d.y;
}

TEST(ViewRender, ImportantRegionIsStippledAndOutlined) {
  CImgInf img = testutil::DirectImage(8, 8);
  // Centre (3,3) with half sizes of 2 covers 1 to 5 inclusive on both axes. The border is black.
  // Inside, pixels with (x + y) % 4 == 0 are white and the rest show the image.
  const int i = img.m_impRct.Add();
  img.m_impRct[i].x = 3;
  img.m_impRct[i].y = 3;
  img.m_impRct[i].halfW = 2;
  img.m_impRct[i].halfH = 2;
  const Frame f = RenderAll(Params(img, 100));
  auto image = [&](int x, int y) {
    const uint8_t* c = img.m_aryImg[0].Cell(x, y);
    return Px(c[0], c[1], c[2]);
  };
  const uint32_t black = Px(0, 0, 0), white = Px(255, 255, 255);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool inside = x >= 1 && x <= 5 && y >= 1 && y <= 5;
      const bool edge = inside && (x == 1 || x == 5 || y == 1 || y == 5);
      const uint32_t want = edge ? black : inside && (x + y) % 4 == 0 ? white : image(x, y);
      EXPECT_EQ(f.at(x, y), want) << x << "," << y;
    }
  // A region on another level is not drawn on this one.
  img.m_impRct[i].level = 1;
  // With the region moved to level 1, the level 0 render shows plain image at its old border.
  const Frame g = RenderAll(Params(img, 100));
  EXPECT_EQ(g.at(1, 1), image(1, 1));
}

TEST(ViewRender, ResultDoesNotDependOnHowTheAreaIsSplit) {
  // Multi-level palette image with a region, blended on a 2 x 2 background with the grid, at three
  // zooms and both samplings. Every feature whose phase depends on position is drawn.
  CImgInf img = testutil::PaletteImage(150, 90, 16, 1, 2, true);
  const CImgInf bg =
      Direct(2, 2, {{9, 9, 9, 255}, {200, 0, 0, 255}, {0, 200, 0, 255}, {90, 90, 90, 255}}, false);
  const int r = img.m_impRct.Add();
  img.m_impRct[r].x = 70;
  img.m_impRct[r].y = 40;
  for (int zoom : {100, 300, 1600}) {
    for (bool bilinear : {false, true}) {
      RenderParams p = Params(img, zoom);
      p.level = IMG_ALL;
      p.bilinear = bilinear;
      p.displayMode = VIEWMODE_BLEND;
      p.background = &bg;
      p.flags = RENDERF_GRID;
      p.gridSize = 4;
      const CRect area{200, 100, 900, 500};
      const Frame whole = Render(p, area);
      // The same area in uneven strips.
      for (int x = area.left, step = 37; x < area.right; x += step, step += 71) {
        // Strip widths grow by 71: 37, 108, 179, 250. Strips then start at 200, 237, 345, 524 and
        // 774, and the last is cut at 900. Column k of a strip is column strip.left - area.left +
        // k of the whole render.
        const CRect strip{x, area.top, std::min(x + step, area.right), area.bottom};
        const Frame part = Render(p, strip);
        for (int y = 0; y < part.h; ++y)
          for (int k = 0; k < part.w; ++k)
            ASSERT_EQ(part.at(k, y), whole.at(strip.left - area.left + k, y))
                << zoom << " " << bilinear << " at " << strip.left + k << "," << area.top + y;
      }
    }
  }
}

TEST(ViewRender, LayoutSizeFollowsZoomAndLevel) {
  const CImgInf img = testutil::DirectImage(40, 20, 2);
  RenderParams p = Params(img, 250);
  int w, h;
  // 40 x 20 at 250 % gives 100 x 50. With all levels, 40 + 20 = 60 wide gives 150. Level 1 at the
  // 3200 % cap gives 20 * 32 = 640 and 10 * 32 = 320.
  RenderLayoutSize(p, w, h);
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 50);
  p.level = IMG_ALL;
  RenderLayoutSize(p, w, h);
  EXPECT_EQ(w, 150);
  EXPECT_EQ(h, 50);
  p.zoom = 99999;  // clamped to 3200
  p.level = 1;
  RenderLayoutSize(p, w, h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 320);
}

}  // namespace
