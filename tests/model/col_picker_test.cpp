// Colour picker model: conversions with their rounding, the kept HSV through black in an HSV
// mode, edit fields, pointer mappings, rendering, the alpha display and the colour button.
#include "model/col_picker.h"

#include <gtest/gtest.h>

namespace {

TEST(ColPicker, RgbToHsvRounding) {
  struct Case {
    RGBA rgb;
    HsvColour hsv;
  };
  const Case cases[] = {
      {{255, 0, 0, 255}, {0, 100, 100, 255}},
      {{0, 0, 0, 9}, {0, 0, 0, 9}},
      {{128, 128, 128, 255}, {0, 0, 50, 255}},
      {{255, 0, 128, 255}, {331, 100, 100, 255}},  // -30.12 + 0.5 truncates towards zero to -29
      {{0, 255, 0, 0}, {120, 100, 100, 0}},
      {{0, 0, 255, 0}, {240, 100, 100, 0}},
      {{10, 20, 30, 0}, {210, 67, 12, 0}},
  };
  for (const auto& c : cases) {
    const HsvColour h = RgbToHsv(c.rgb);
    EXPECT_EQ(h, c.hsv) << int(c.rgb.r) << "," << int(c.rgb.g) << "," << int(c.rgb.b) << " -> " << h.h << ","
                        << h.s << "," << h.v;
  }
}

TEST(ColPicker, HsvToRgbRounding) {
  struct Case {
    HsvColour hsv;
    RGBA rgb;
  };
  const Case cases[] = {
      {{120, 100, 100, 255}, {0, 255, 0, 255}},   {{360, 100, 100, 255}, {255, 0, 0, 255}},
      {{0, 0, 50, 255}, {128, 128, 128, 255}},    {{200, 0, 50, 3}, {128, 128, 128, 3}},
      {{331, 100, 100, 255}, {255, 0, 123, 255}}, {{30, 50, 100, 0}, {255, 191, 128, 0}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HsvToRgb(c.hsv), c.rgb) << c.hsv.h << "," << c.hsv.s << "," << c.hsv.v;
}

TEST(ColPicker, HsvModeDragThroughBlackKeepsHueAndSaturation) {
  const int w = 101, h = 101;
  CColPickerModel hsvMode;
  hsvMode.SetColor(RGBA{200, 50, 80, 255});
  const HsvColour before = hsvMode.Hsv();
  hsvMode.m_nMode = PICK_H;
  hsvMode.PickField(before.s, h - 1, w, h);  // V = 0: black
  EXPECT_EQ(hsvMode.Color(), (RGBA{0, 0, 0, 255}));
  hsvMode.PickField(before.s, h - 1 - before.v, w, h);
  EXPECT_EQ(hsvMode.Hsv().h, before.h);
  EXPECT_EQ(hsvMode.Hsv().s, before.s);
  EXPECT_EQ(hsvMode.Hsv().v, before.v);

  // In a byte mode the same trip through black derives HSV from black and loses the hue.
  CColPickerModel rgbMode;
  rgbMode.SetColor(RGBA{200, 50, 80, 255});
  rgbMode.m_nMode = PICK_R;
  rgbMode.PickStrip(h - 1, h);          // red 0
  rgbMode.PickField(0, h - 1, 256, h);  // green 0, blue 0
  EXPECT_EQ(rgbMode.Hsv().h, 0);
  EXPECT_EQ(rgbMode.Hsv().s, 0);
}

TEST(ColPicker, EditFieldsTakeOnlyValidChanges) {
  CColPickerModel m;
  m.SetColor(RGBA{10, 20, 30, 40});
  EXPECT_FALSE(m.EditField(3, "300"));
  EXPECT_EQ(m.Color(), (RGBA{10, 20, 30, 40}));
  EXPECT_FALSE(m.EditField(3, "abc"));
  EXPECT_FALSE(m.EditField(3, "10"));  // unchanged
  EXPECT_TRUE(m.EditField(3, "200"));
  EXPECT_EQ(m.Color(), (RGBA{200, 20, 30, 40}));
  EXPECT_EQ(m.Hsv(), RgbToHsv(m.Color()));
  EXPECT_FALSE(m.EditField(0, "361"));
  EXPECT_TRUE(m.EditField(0, "120"));
  EXPECT_EQ(m.Hsv().h, 120);
  EXPECT_EQ(m.Color(), HsvToRgb(m.Hsv()));
  EXPECT_TRUE(m.EditField(6, "7"));
  EXPECT_EQ(m.Color().a, 7);
  EXPECT_EQ(m.Hsv().a, 7);
}

TEST(ColPicker, PointerMappingsClampAndScale) {
  CColPickerModel m;
  m.SetColor(RGBA{0, 0, 0, 255});
  m.m_nMode = PICK_S;  // field x = H 0..360, y = V 0..100
  m.PickField(-5, -5, 181, 101);
  EXPECT_EQ(m.Hsv().h, 0);
  EXPECT_EQ(m.Hsv().v, 100);
  m.PickField(90, 50, 181, 101);
  EXPECT_EQ(m.Hsv().h, 180);
  EXPECT_EQ(m.Hsv().v, 50);
  m.m_nMode = PICK_G;
  m.PickStrip(0, 175);
  EXPECT_EQ(m.Color().g, 255);
  m.PickAlphaStrip(500, 175);
  EXPECT_EQ(m.Color().a, 0);
}

TEST(ColPicker, RenderingAndMarkers) {
  const HsvColour hsv{0, 100, 100, 255};
  // Mode 0: top right of the field is S = 100, V = 100 at the current hue (red).
  EXPECT_EQ(PickerFieldPixel(PICK_H, hsv, RGBA{}, 154, 0, 155, 175), (RGBA{255, 0, 0, 255}));
  EXPECT_EQ(PickerFieldPixel(PICK_H, hsv, RGBA{}, 0, 174, 155, 175), (RGBA{0, 0, 0, 255}));
  // The hue strip runs at full saturation and value.
  EXPECT_EQ(PickerStripPixel(PICK_H, HsvColour{0, 0, 0, 255}, RGBA{}, 174, 175), (RGBA{255, 0, 0, 255}));
  int x, y;
  PickerFieldMarker(PICK_H, hsv, RGBA{}, 155, 175, x, y);
  EXPECT_EQ(x, 154);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(PickerStripMarker(PICK_R, hsv, RGBA{0, 0, 0, 0}, 175), 174);
  EXPECT_EQ(PickerMarkerColour(RGBA{100, 100, 100, 0}), (RGBA{255, 255, 255, 255}));
  EXPECT_EQ(PickerMarkerColour(RGBA{200, 200, 200, 0}), (RGBA{8, 8, 8, 255}));
}

TEST(ColPicker, AlphaOverChecker) {
  // Half transparent white over a black square and over a white one.
  EXPECT_EQ(AlphaOverChecker(RGBA{255, 255, 255, 0}, 128, 0, 0, 255, false), (RGBA{128, 128, 128, 255}));
  EXPECT_EQ(AlphaOverChecker(RGBA{0, 0, 0, 0}, 128, 8, 0, 255, false), (RGBA{127, 127, 127, 255}));
  // With opaque value 128 an alpha of 255 overshoots unless clamped.
  EXPECT_EQ(AlphaOverChecker(RGBA{100, 0, 0, 0}, 255, 0, 0, 128, false).r, 199);
  EXPECT_EQ(AlphaOverChecker(RGBA{100, 0, 0, 0}, 255, 0, 0, 128, true).r, 100);
  // An opaque value of 0 never divides by zero.
  EXPECT_EQ(AlphaOverChecker(RGBA{100, 0, 0, 0}, 0, 0, 0, 0, true).r, 0);
}

TEST(ColPicker, ColourButton) {
  EXPECT_EQ(ColBtnText(RGBA{255, 8, 0, 16}, false), "R：255(FF)\nG：  8(08)\nB：  0(00)");
  EXPECT_EQ(ColBtnText(RGBA{255, 8, 0, 16}, true), "R：255(FF)\nG：  8(08)\nB：  0(00)\nA： 16(10)");
  EXPECT_FALSE(ColBtnOpensPicker(0, false));
  EXPECT_FALSE(ColBtnOpensPicker(0, true));
  EXPECT_TRUE(ColBtnOpensPicker(CLRBTN_CLICK, false));
  EXPECT_FALSE(ColBtnOpensPicker(CLRBTN_CLICK | CLRBTN_DBLCLK, false));
  EXPECT_TRUE(ColBtnOpensPicker(CLRBTN_CLICK | CLRBTN_DBLCLK, true));
  EXPECT_EQ(ColBtnPickerOptions(CLRBTN_CLICK), CPO_NOPREVIEW | CPO_NOALPHA);
  EXPECT_EQ(ColBtnPickerOptions(CLRBTN_CLICK | CLRBTN_ALPHA), CPO_NOPREVIEW);
  CColPickerModel m;
  EXPECT_TRUE(m.ShouldPreview(true));
  m.m_dwOptions = CPO_NOPREVIEW;
  EXPECT_FALSE(m.ShouldPreview(true));
}

}  // namespace
