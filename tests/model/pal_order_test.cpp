// Palette order tables: move, reverse, rotate, the sorts (including the hue split), unify and
// the gradient curve.
#include "model/pal_order.h"

#include <gtest/gtest.h>

#include "model/img_inf.h"
#include "support/image_builders.h"

namespace {

CColSel Sel(std::initializer_list<int> entries, int limit = 256) {
  CColSel s(limit);
  for (int e : entries) s.Set(e);
  return s;
}

std::vector<int> Head(const CPalRemap& r, int n) { return std::vector<int>(r.m_table, r.m_table + n); }

void ExpectInverse(const CPalRemap& r) {
  for (int i = 0; i < 256; ++i) EXPECT_EQ(r.OldToNew()[r.NewToOld()[i]], i) << i;
}

CPalDatIf BankOf(std::initializer_list<RGBA> colours) {
  CPalDatIf b;
  b.Create(int(colours.size()));
  int i = 0;
  for (RGBA c : colours) b.m_pCol[i++] = c;
  return b;
}

TEST(PalOrder, MoveSelectedToInsertionPoint) {
  const CPalRemap r = MakeMoveRemap(Sel({2, 5}, 16), 16, 0);
  EXPECT_EQ(Head(r, 8), (std::vector<int>{2, 5, 0, 1, 3, 4, 6, 7}));
  EXPECT_EQ(r.m_nInsertPos, 0);
  EXPECT_EQ(r.m_nMoved, 2);
  EXPECT_EQ(r.OldToNew()[2], 0);
  ExpectInverse(r);
  // To the end (the deletion layout), and into the middle after the block.
  const CPalRemap end = MakeMoveRemap(Sel({0, 3}, 6), 6, 6);
  EXPECT_EQ(Head(end, 6), (std::vector<int>{1, 2, 4, 5, 0, 3}));
  EXPECT_EQ(end.m_nInsertPos, 4);
  const CPalRemap mid = MakeMoveRemap(Sel({1, 2}, 6), 6, 5);
  EXPECT_EQ(Head(mid, 6), (std::vector<int>{0, 3, 4, 1, 2, 5}));
  EXPECT_EQ(mid.m_nInsertPos, 3);
  for (int i = 6; i < 256; ++i) EXPECT_EQ(mid.NewToOld()[i], i);
}

TEST(PalOrder, ReverseAndRotate) {
  const CPalRemap rev = MakeReverseRemap(Sel({1, 3, 4, 9}));
  EXPECT_EQ(Head(rev, 10), (std::vector<int>{0, 9, 2, 4, 3, 5, 6, 7, 8, 1}));
  ExpectInverse(rev);
  // +1 over 1, 3, 4: the colour at 1 moves to 3, 3 to 4, 4 to 1.
  const CPalRemap up = MakeRotateRemap(Sel({1, 3, 4}), 1);
  EXPECT_EQ(Head(up, 5), (std::vector<int>{0, 4, 2, 1, 3}));
  const CPalRemap down = MakeRotateRemap(Sel({1, 3, 4}), -1);
  EXPECT_EQ(Head(down, 5), (std::vector<int>{0, 3, 2, 4, 1}));
  ExpectInverse(down);
  EXPECT_EQ(Head(MakeRotateRemap(Sel({1, 3, 4}), 2), 5), Head(down, 5));
}

// A fixed palette with its expected order for each sort.
TEST(PalOrder, SortsOfAFixedPalette) {
  const CPalDatIf bank = BankOf({
      {200, 200, 200, 10},  // 0 light grey
      {255, 0, 0, 40},      // 1 red
      {0, 0, 255, 30},      // 2 blue
      {0, 255, 0, 20},      // 3 green
      {10, 10, 10, 50},     // 4 near black
      {255, 0, 0, 40},      // 5 red again
  });
  const std::vector<int> all{0, 1, 2, 3, 4, 5};
  const uint64_t counts[256] = {5, 1, 9, 0, 9, 2};
  struct Case {
    const char* name;
    PalSortPrm prm;
    std::vector<int> want;
  };
  const Case cases[] = {
      {"luminance", {PALSORT_LUMINANCE, 20, 3, false}, {4, 2, 1, 5, 3, 0}},
      {"luminance reversed", {PALSORT_LUMINANCE, 20, 3, true}, {0, 3, 1, 5, 2, 4}},
      {"rgb", {PALSORT_RGB, 20, 3, false}, {2, 3, 4, 0, 1, 5}},
      {"alpha", {PALSORT_ALPHA, 20, 3, false}, {0, 3, 2, 1, 5, 4}},
      {"frequency", {PALSORT_FREQUENCY, 20, 3, false}, {2, 4, 0, 5, 1, 3}},
      // Hue keys: red 0, green 120, blue 240, greys 600; each group by luminance.
      {"hue split", {PALSORT_HUESPLIT, 20, 3, false}, {1, 5, 3, 2, 4, 0}},
      {"hue split reversed", {PALSORT_HUESPLIT, 20, 3, true}, {0, 4, 2, 3, 5, 1}},
  };
  for (const auto& c : cases) EXPECT_EQ(SortPalEntries(bank, all, c.prm, counts), c.want) << c.name;
}

TEST(PalOrder, HueKeys) {
  EXPECT_EQ(PalHueKey(RGBA{128, 128, 128, 0}, 3), 600);
  EXPECT_EQ(PalHueKey(RGBA{0, 255, 0, 0}, 3), 120);
  EXPECT_EQ(PalHueKey(RGBA{255, 255, 250, 0}, 3), 600);  // lightness 99
  EXPECT_EQ(PalHueKey(RGBA{4, 0, 0, 0}, 3), 600);        // lightness 0
  EXPECT_EQ(PalHueKey(RGBA{140, 120, 120, 0}, 3), 0);    // saturation 8
  EXPECT_EQ(PalHueKey(RGBA{140, 120, 120, 0}, 10), 600);
}

TEST(PalOrder, HueSplitPutsGreyLast) {
  // Greys and colours mixed; with split angle 90 only the wide gap to the greys splits.
  const CPalDatIf bank = BankOf({{128, 128, 128, 0}, {0, 0, 200, 0}, {200, 0, 0, 0}, {0, 200, 0, 0}});
  PalSortPrm prm{PALSORT_HUESPLIT, 90, 3, false};
  const std::vector<int> order = SortPalEntries(bank, {0, 1, 2, 3}, prm, nullptr);
  EXPECT_EQ(order.back(), 0);
  prm.reverse = true;
  EXPECT_EQ(SortPalEntries(bank, {0, 1, 2, 3}, prm, nullptr).front(), 0);
}

TEST(PalOrder, SortTableOverSelectionOrWholePalette) {
  CImgInf img = testutil::PaletteImage(4, 4, 4);
  img.m_aryPal[0].m_pCol[0] = RGBA{250, 250, 250, 255};
  img.m_aryPal[0].m_pCol[1] = RGBA{100, 100, 100, 255};
  img.m_aryPal[0].m_pCol[2] = RGBA{50, 50, 50, 255};
  img.m_aryPal[0].m_pCol[3] = RGBA{0, 0, 0, 255};
  // One entry selected sorts the whole palette.
  EXPECT_EQ(Head(MakeSortRemap(img, 0, Sel({2}, 4), 4, {}), 4), (std::vector<int>{3, 2, 1, 0}));
  // Entries 0 and 2 only: the darker of the two goes to position 0.
  EXPECT_EQ(Head(MakeSortRemap(img, 0, Sel({0, 2}, 4), 4, {}), 4), (std::vector<int>{2, 1, 0, 3}));
  // Alpha sort without an alpha channel is the luminance sort.
  EXPECT_EQ(Head(MakeSortRemap(img, 0, Sel({}, 4), 4, {PALSORT_ALPHA, 20, 3, false}), 4),
            (std::vector<int>{3, 2, 1, 0}));
}

TEST(PalOrder, UnifyPointsDuplicatesToTheLowestEntry) {
  CImgInf img = testutil::PaletteImage(4, 4, 12, 2);
  for (int k = 0; k < 2; ++k)
    for (int e : {3, 7, 9}) img.m_aryPal[size_t(k)].m_pCol[e] = RGBA{1, 2, 3, 4};
  CColSel unified;
  const CPalRemap r = MakeUnifyRemap(img, 0, CColSel(12), 12, {}, unified);
  EXPECT_EQ(r.m_nMoved, 2);
  EXPECT_EQ(r.OldToNew()[7], 3);
  EXPECT_EQ(r.OldToNew()[9], 3);
  EXPECT_EQ(r.OldToNew()[3], 3);
  EXPECT_EQ(unified.Count(), 2);
  EXPECT_TRUE(unified.IsSelected(7) && unified.IsSelected(9));
  // A difference in another bank keeps them apart unless only the current bank counts.
  img.m_aryPal[1].m_pCol[9] = RGBA{9, 9, 9, 4};
  EXPECT_EQ(MakeUnifyRemap(img, 0, CColSel(12), 12, {}, unified).m_nMoved, 1);
  PalUnifyPrm current;
  current.currentBankOnly = true;
  EXPECT_EQ(MakeUnifyRemap(img, 0, CColSel(12), 12, current, unified).m_nMoved, 2);
  // Alpha counts only with an alpha channel and the option off.
  img.m_aryPal[1].m_pCol[9] = RGBA{1, 2, 3, 4};
  img.m_aryPal[0].m_pCol[7].a = 99;
  EXPECT_EQ(MakeUnifyRemap(img, 0, CColSel(12), 12, {}, unified).m_nMoved, 2);
  img.SetAlphaFlag(true);
  EXPECT_EQ(MakeUnifyRemap(img, 0, CColSel(12), 12, {}, unified).m_nMoved, 1);
  PalUnifyPrm noAlpha;
  noAlpha.ignoreAlpha = true;
  EXPECT_EQ(MakeUnifyRemap(img, 0, CColSel(12), 12, noAlpha, unified).m_nMoved, 2);
}

TEST(PalOrder, GradientCurveAndWrite) {
  for (double t : {0.0, 0.25, 0.5, 1.0}) EXPECT_DOUBLE_EQ(GradientCurve(t, 0), t);
  EXPECT_DOUBLE_EQ(GradientCurve(0, 1), 0);
  EXPECT_DOUBLE_EQ(GradientCurve(1, -1), 1);
  CPalDatIf bank = BankOf({{0, 0, 0, 9}, {0, 0, 0, 9}, {0, 0, 0, 9}, {0, 0, 0, 9}, {0, 0, 0, 9}});
  WriteGradient(bank, Sel({0, 2, 4}), RGBA{0, 100, 200, 0}, RGBA{100, 201, 0, 255}, 0, PALGRAD_RGB);
  EXPECT_EQ(bank.m_pCol[0], (RGBA{0, 100, 200, 9}));
  EXPECT_EQ(bank.m_pCol[2], (RGBA{50, 151, 100, 9}));  // 150.5 + 0.5 truncates to 151
  EXPECT_EQ(bank.m_pCol[4], (RGBA{100, 201, 0, 9}));
  EXPECT_EQ(bank.m_pCol[1], (RGBA{0, 0, 0, 9}));
  WriteGradient(bank, Sel({0, 2, 4}), RGBA{0, 0, 0, 0}, RGBA{0, 0, 0, 255}, 0, PALGRAD_ALPHA);
  EXPECT_EQ(bank.m_pCol[2], (RGBA{50, 151, 100, 128}));
}

}  // namespace
