// The settings sheet's display-free logic: radio and preset choice, texts, the grey ramp and
// the group layout.
#include "reduce/col_rdct_sheet_model.h"

#include <gtest/gtest.h>

TEST(ColRdctSheetModel, ColourCountSelectsItsRadio) {
  struct Case {
    int32_t count;
    const char* radioText;
    int field;
  } cases[] = {
      {4095, "ダイレクトカラー減色(&D)", 256},
      {256, "256色(&1)", 256},
      {128, "128色(&2)", 128},
      {16, "16色(&5)", 16},
      {100, "色数指定(&U)", 100},
      {2, "色数指定(&U)", 2},
  };
  for (const auto& c : cases) {
    const ColNumChoice ch = ColNumChoiceFor(c.count);
    EXPECT_STREQ(kColNumRadios[ch.radio].text, c.radioText) << c.count;
    EXPECT_EQ(ch.field, c.field) << c.count;
    // Reading the choice back gives the count.
    EXPECT_EQ(ColNumOfChoice(ch.radio, ch.field), c.count) << c.count;
  }
  // The field is clamped to its range when the custom radio is read.
  EXPECT_EQ(ColNumOfChoice(kColNumRadioCustom, 1), 2);
  EXPECT_EQ(ColNumOfChoice(kColNumRadioCustom, 999), 256);
}

TEST(ColRdctSheetModel, DepthPresetsAndLabel) {
  struct Case {
    uint8_t depth[4];
    const char* entry;
    const char* label;
  } cases[] = {
      {{5, 6, 5, 0}, "RGB  ：565   (16bpp)", "RGB ：565"}, {{8, 8, 8, 8}, "RGBA：8888 (32bpp)", "RGBA：8888"},
      {{3, 3, 2, 8}, "RGBA：3328 (16bpp)", "RGBA：3328"},  {{6, 6, 6, 0}, "ビット数を指定", "RGB ：666"},
      {{5, 6, 5, 1}, "ビット数を指定", "RGBA：5651"},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(kDepthPresets[DepthPresetFor(c.depth)].text, c.entry);
    EXPECT_EQ(DepthLabel(c.depth), c.label);
  }
}

TEST(ColRdctSheetModel, Texts) {
  EXPECT_EQ(SliderValueText(-0.35), "-0.35");
  EXPECT_EQ(SliderValueText(0.8), "0.80");
  EXPECT_EQ(ColourComponentsText(RGBA{255, 0, 10, 0}, false), "R：255(FF)\nG：0(00)\nB：10(0A)");
  EXPECT_EQ(ColourComponentsText(RGBA{1, 2, 3, 4}, true), "R：1(01)\nG：2(02)\nB：3(03)\nA：4(04)");
}

TEST(ColRdctSheetModel, RemainingColoursStaysWithinTheTable) {
  struct Case {
    int32_t out, fixed, remaining;
  } cases[] = {{256, 16, 240}, {16, 256, 0}, {4095, 1, 0}, {256, 1, 255}};
  for (const auto& c : cases)
    EXPECT_EQ(RemainingColours(c.out, c.fixed), c.remaining) << c.out << " " << c.fixed;
}

TEST(ColRdctSheetModel, GreyRampKeepsItsCountWithinTheTable) {
  RGBA pal[256];
  // Direct colour (4095) on the colour-count page: the ramp fills the table and no more.
  for (auto& e : pal) e = RGBA{1, 2, 3, 4};
  EXPECT_EQ(FillGreyRamp(pal, 4095, false, 255), 256);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(pal[i], (RGBA{uint8_t(i), uint8_t(i), uint8_t(i), 255})) << i;

  for (auto& e : pal) e = RGBA{1, 2, 3, 4};
  EXPECT_EQ(FillGreyRamp(pal, 4, true, 200), 4);
  EXPECT_EQ(pal[0], (RGBA{255, 255, 255, 200}));
  EXPECT_EQ(pal[1], (RGBA{170, 170, 170, 200}));
  EXPECT_EQ(pal[2], (RGBA{85, 85, 85, 200}));
  EXPECT_EQ(pal[3], (RGBA{0, 0, 0, 200}));
  EXPECT_EQ(pal[4], (RGBA{1, 2, 3, 4}));  // beyond the count: untouched

  // A count below 2 would divide by zero.
  EXPECT_EQ(FillGreyRamp(pal, 1, false, 255), 2);
  EXPECT_EQ(pal[0], (RGBA{0, 0, 0, 255}));
  EXPECT_EQ(pal[1], (RGBA{255, 255, 255, 255}));
}

TEST(ColRdctSheetModel, GroupLayoutAndRangeTexts) {
  const int32_t counts[7] = {16, 0, 8, 0, 0, 0, 0};
  auto g = SheetGroupLayout(counts, 64);
  EXPECT_EQ(g[0].m_nCount, 40);
  EXPECT_EQ(GroupRangeText(g[0], false), "0(00)～39(27)");
  EXPECT_EQ(GroupRangeText(g[1], false), "40(28)～55(37)");
  EXPECT_EQ(GroupRangeText(g[2], false), "割り当て無し");
  EXPECT_EQ(GroupRangeText(g[3], false), "56(38)～63(3F)");

  // More than the output count: group 0 gets nothing, never a negative count.
  const int32_t many[7] = {200, 100, 0, 0, 0, 0, 0};
  g = SheetGroupLayout(many, 256);
  EXPECT_EQ(g[0].m_nCount, 0);
  EXPECT_EQ(GroupRangeText(g[0], false), "割り当て無し");

  // Direct colour: no group has a range.
  g = SheetGroupLayout(counts, kDirectColourCount);
  for (const auto& group : g) EXPECT_EQ(GroupRangeText(group, true), "割り当て無し");
}
