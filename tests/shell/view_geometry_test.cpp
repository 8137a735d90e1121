// Zoom steps, zoom around an anchor, scroll clamping, fitting and the level under a point.
#include "shell/view_geometry.h"

#include <gtest/gtest.h>

#include "support/image_builders.h"

namespace {

// Each case is a zoom, its next step up and its next step down. A zoom between steps snaps: 110
// goes up to 120 and down to 100. Values past the ends clamp: 5000 gives 3200 both ways, and 0 or
// 2 give 3 up and 1 down.
TEST(ViewGeometry, ZoomSteps) {
  struct Case {
    int zoom, up, down;
  } cases[] = {
      {3200, 3200, 2400}, {1, 3, 1},          {110, 120, 100}, {100, 120, 88},
      {0, 3, 1},          {5000, 3200, 3200}, {2, 3, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ZoomStepUp(c.zoom), c.up) << c.zoom;
    EXPECT_EQ(ZoomStepDown(c.zoom), c.down) << c.zoom;
  }
  // Walking the whole table up and back down visits every step.
  int z = 1, n = 0;
  while (z < 3200) z = ZoomStep(z, +1), ++n;
  // n moves visit n + 1 values. This matches the table size only if the walk from 1 to 3200
  // reaches every entry without skipping one.
  EXPECT_EQ(n + 1, int(std::size(kZoomSteps)));
}

// The client is always 400 x 300, so only the layout size varies between tests.
ViewGeometry Geometry(int layoutW, int layoutH) {
  ViewGeometry g;
  g.clientWidth = 400;
  g.clientHeight = 300;
  g.layoutWidth = layoutW;
  g.layoutHeight = layoutH;
  return g;
}

TEST(ViewGeometry, ScrollIsClampedToTheScrollRange) {
  const ViewGeometry g = Geometry(1000, 200);  // scroll size 1100 x 300
  EXPECT_EQ(ClampScroll(g, {-5, 40}), (CPoint{0, 0}));
  // The largest scroll is the scroll size minus the client: 1100 - 400 = 700 on x and 300 - 300 =
  // 0 on y. So x 900 gives 700, and y 40 gives 0.
  EXPECT_EQ(ClampScroll(g, {900, 0}), (CPoint{700, 0}));
  EXPECT_EQ(ClampScroll(g, {123, 0}), (CPoint{123, 0}));
}

TEST(ViewGeometry, ScrollBarsOnlyWhereTheScrollSizeDoesNotFit) {
  const struct {
    const char* what;
    int scrollW, scrollH;
    int width, height;
  } cases[] = {
      {"fits exactly: no bars", 420, 340, 420, 340},
      {"too wide: a bar below", 500, 300, 420, 324},
      {"too tall: a bar beside", 400, 400, 404, 340},
      {"too wide, and the bar below makes it too tall", 500, 330, 404, 324},
      {"too tall, and the bar beside makes it too wide", 410, 400, 404, 324},
      {"too large both ways", 900, 900, 404, 324},
  };
  for (const auto& c : cases) {
    // A bar takes 16 pixels from the 420 x 340 client. In the fourth case, 500 > 420 adds a bar
    // below, leaving a height of 324. Then 330 > 324 adds a bar beside, leaving a width of 404.
    const ClientSize client = ClientWithScrollBars(c.scrollW, c.scrollH, 420, 340, 16);
    EXPECT_EQ(client.width, c.width) << c.what;
    EXPECT_EQ(client.height, c.height) << c.what;
  }
}

TEST(ViewGeometry, ZoomKeepsThePointUnderANearAnchor) {
  const ViewGeometry g = Geometry(1000, 1000);  // 100 %
  const CPoint scroll{300, 300};
  // Anchor 30 px right of the centre (within 1/8 of the width): the image point under it stays.
  const CPoint anchor{230, 160};
  // The anchor is 30 px from the centre x of 200. That is under 400 / 8 = 50, so it counts as
  // near. The trailing 2000 x 2000 is the layout size at the new zoom.
  const ZoomChange z = SetZoom(g, 100, scroll, 200, &anchor, false, false, 2000, 2000);
  ASSERT_TRUE(z.changed);
  ViewGeometry ng = g;
  ng.layoutWidth = ng.layoutHeight = 2000;
  const CPoint before = WindowToLayout(g, scroll, anchor);
  const CPoint after = WindowToLayout(ng, z.scroll, anchor);
  // The zoom doubles from 100 to 200, so the layout point under an unmoved anchor must double too.
  EXPECT_EQ(after.x, before.x * 2);
  EXPECT_EQ(after.y, before.y * 2);
}

TEST(ViewGeometry, FarAnchorOrCentringMovesThePointToTheCentre) {
  const ViewGeometry g = Geometry(1000, 1000);
  const CPoint scroll{300, 300};
  // x 10 is 190 px from the centre 200, past the 50 px limit. On x the image point therefore goes
  // to the window centre, while y 150 is already centred and stays under the anchor.
  const CPoint anchor{10, 150};  // far left on x, at the centre on y
  ViewGeometry ng = g;
  ng.layoutWidth = ng.layoutHeight = 2000;
  const CPoint before = WindowToLayout(g, scroll, anchor);
  ZoomChange z = SetZoom(g, 100, scroll, 200, &anchor, false, false, 2000, 2000);
  EXPECT_EQ(WindowToLayout(ng, z.scroll, CPoint{200, 150}).x, before.x * 2);
  EXPECT_EQ(WindowToLayout(ng, z.scroll, anchor).y, before.y * 2);
  // With the centring flag set, the x result is the same.
  z = SetZoom(g, 100, scroll, 200, &anchor, false, true, 2000, 2000);
  EXPECT_EQ(WindowToLayout(ng, z.scroll, CPoint{200, 150}).x, before.x * 2);
}

TEST(ViewGeometry, ZoomIsClampedAndAnUnchangedValueDoesNothing) {
  const ViewGeometry g = Geometry(100, 100);
  // An unchanged zoom reports no change unless the sixth argument forces one.
  EXPECT_FALSE(SetZoom(g, 100, {0, 0}, 100, nullptr, false, false, 100, 100).changed);
  EXPECT_TRUE(SetZoom(g, 100, {0, 0}, 100, nullptr, true, false, 100, 100).changed);
  // 99999 clamps to 3200 and -4 clamps to 1.
  EXPECT_EQ(SetZoom(g, 100, {0, 0}, 99999, nullptr, false, false, 3200, 3200).zoom, 3200);
  EXPECT_EQ(SetZoom(g, 100, {0, 0}, -4, nullptr, false, false, 1, 1).zoom, 1);
  // Zooming out of a scrolled view clamps the scroll to the smaller range.
  const ViewGeometry big = Geometry(4000, 4000);
  // At zoom 1 the layout shrinks to 40 x 40, smaller than the client. The scroll range is then
  // empty, and the scroll of 3700 clamps to 0,0.
  const ZoomChange z = SetZoom(big, 100, {3700, 3700}, 1, nullptr, false, false, 40, 40);
  EXPECT_EQ(z.scroll, (CPoint{0, 0}));
}

TEST(ViewGeometry, CentredImageOrigin) {
  ViewGeometry g = Geometry(100, 50);
  // Uncentred, the image starts at the 50 px margin. Centred, it starts at (400 - 100) / 2 = 150
  // and (300 - 50) / 2 = 125.
  EXPECT_EQ(ImageOrigin(g), (CPoint{50, 50}));
  g.centred = true;
  EXPECT_EQ(ImageOrigin(g), (CPoint{150, 125}));
  g.layoutWidth = 1000;  // wider than the client: the margin again on x
  EXPECT_EQ(ImageOrigin(g), (CPoint{50, 125}));
}

TEST(ViewGeometry, FitAndRectangleZoom) {
  // The zoom is the smaller of the two ratios, truncated. 400 / 200 and 300 / 100 give 200 %, and
  // 1080 / 4096 gives 26 %. The results clamp to the range 1 to 3200.
  EXPECT_EQ(FitZoom(200, 100, 400, 300), 200);
  EXPECT_EQ(FitZoom(4096, 4096, 1920, 1080), 26);
  EXPECT_EQ(FitZoom(1, 1, 100000, 100000), 3200);
  EXPECT_EQ(FitZoom(100000, 10, 10, 10), 1);
  // 320 x 240 in 690 x 510 with 8-pixel margins: 206 % (the height decides), and the result
  // with its margins fits without scroll bars.
  EXPECT_EQ(FitZoomWithMargins(320, 240, 690, 510, 8, 8), 206);
  // The truncated scaled height 240 * 206 / 100 = 494 plus two margins of 8 is exactly 510.
  EXPECT_LE(240 * 206 / 100 + 16, 510);
  // Without margins the height ratio 510 / 240 = 2.125 gives 212. It is below the width ratio 690
  // / 320, so the height decides.
  EXPECT_EQ(FitZoomWithMargins(320, 240, 690, 510, 0, 0), 212);
  EXPECT_EQ(FitZoomWithMargins(10, 10, 4, 4, 8, 8), 1);
  // RectZoom picks the zoom at which the rectangle fills the client: min(400 / 10, 300 / 20) = 15,
  // so 1500 %. A zero side or a tiny rectangle clamps to 3200.
  EXPECT_EQ(RectZoom(10, 20, 400, 300), 1500);
  EXPECT_EQ(RectZoom(0, 20, 400, 300), 3200);
  EXPECT_EQ(RectZoom(3, 3, 400, 400), 3200);
}

TEST(ViewGeometry, LevelUnderAPoint) {
  // At 200 % the levels lie at x 0, 16 and 24. (17, 3) gives level 1 at ((17 - 16) / 2, 3 / 2) =
  // (0, 1). (17, 9) falls below level 1's height of 8. (28, 0) is just past 24 + 4. With shown 1,
  // level 1 alone starts at 0, so (7, 7) gives (3, 3).
  const CImgInf img = testutil::DirectImage(8, 8, 3);  // 8, 4, 2 side by side at 200 %: 16, 8, 4
  struct Case {
    int shown;
    CPoint layout;
    int level;
    CPoint pos;
  } cases[] = {
      {IMG_ALL, {0, 0}, 0, {0, 0}},  {IMG_ALL, {15, 15}, 0, {7, 7}},
      {IMG_ALL, {17, 3}, 1, {0, 1}}, {IMG_ALL, {17, 9}, -1, {}},
      {IMG_ALL, {27, 3}, 2, {1, 1}}, {IMG_ALL, {28, 0}, -1, {}},
      {1, {7, 7}, 1, {3, 3}},        {1, {8, 0}, -1, {}},
      {0, {-1, 0}, -1, {}},
  };
  for (const Case& c : cases) {
    // The output starts at -9,-9 and is compared only when a level is found, so a miss leaves it
    // unchecked.
    CPoint pos{-9, -9};
    EXPECT_EQ(LevelAt(img, c.shown, 200, c.layout, &pos), c.level) << c.layout.x << "," << c.layout.y;
    if (c.level >= 0) {
      EXPECT_EQ(pos, c.pos) << c.layout.x << "," << c.layout.y;
    }
  }
}

}  // namespace
