// Palette panel geometry: box and insertion hit tests, the eight-button bank window and the
// bank drop targets.
#include "model/pal_panel_layout.h"

#include <gtest/gtest.h>

namespace {

TEST(PalPanelLayout, BoxAndInsertionPoint) {
  EXPECT_EQ(PalBoxAt(0, 72, 256), 0);
  EXPECT_EQ(PalBoxAt(255, 72 + 255, 256), 255);
  EXPECT_EQ(PalBoxAt(20, 72 + 16, 256), 17);
  EXPECT_EQ(PalBoxAt(20, 71, 256), -1);
  EXPECT_EQ(PalBoxAt(256, 80, 256), -1);
  EXPECT_EQ(PalBoxAt(20, 72 + 16, 17), -1);  // not below the colour count
  EXPECT_EQ(PalInsertPointAt(7, 72, 16), 0);
  EXPECT_EQ(PalInsertPointAt(8, 72, 16), 1);
  EXPECT_EQ(PalInsertPointAt(255, 72, 16), 16);  // after the last box of the row
  EXPECT_EQ(PalInsertPointAt(0, 72 + 16, 16), 16);
  EXPECT_EQ(PalInsertPointAt(8, 72 + 16, 16), -1);
  EXPECT_EQ(PalInsertPointAt(256, 72, 16), -1);
}

TEST(PalPanelLayout, EightBackFromTheLastBank) {
  const BankWindow w{19, 12};
  EXPECT_FALSE(BankNavEnabled(BANKNAV_FWD1, w.cur, 20));
  EXPECT_FALSE(BankNavEnabled(BANKNAV_FWD8, w.cur, 20));
  EXPECT_EQ(BankNavigate(w, BANKNAV_FWD1, 20), w);
  EXPECT_EQ(BankNavigate(w, BANKNAV_BACK8, 20), (BankWindow{11, 4}));
  EXPECT_EQ(BankNavigate(w, BANKNAV_BACK1, 20), (BankWindow{18, 12}));
  EXPECT_EQ(BankNavigate(BankWindow{3, 0}, BANKNAV_BACK8, 20), (BankWindow{0, 0}));
  EXPECT_EQ(BankNavigate(BankWindow{0, 0}, BANKNAV_FWD8, 20), (BankWindow{8, 8}));
  EXPECT_EQ(BankNavigate(BankWindow{15, 8}, BANKNAV_FWD8, 20), (BankWindow{19, 12}));
  EXPECT_FALSE(BankNavEnabled(BANKNAV_BACK1, 0, 20));
}

TEST(PalPanelLayout, MakeVisible) {
  struct Case {
    int top, cur, banks, want;
  };
  const Case cases[] = {
      {0, 3, 20, 0},     // inside with 8 banks from the top
      {12, 14, 18, 10},  // inside but fewer than 8 from the top
      {0, 9, 20, 2},     // past the window
      {8, 3, 20, 3},     // before the window
      {5, 2, 4, 0},      // fewer banks than buttons
  };
  for (const auto& c : cases)
    EXPECT_EQ(MakeBankVisible(c.top, c.cur, c.banks), c.want) << c.top << " " << c.cur;
  EXPECT_EQ(BankOnButton(4, 3, 20), 7);
  EXPECT_EQ(BankOnButton(16, 5, 20), -1);
}

TEST(PalPanelLayout, BankDropTargets) {
  EXPECT_EQ(BankDropModeOf(false, false, 5), BANKDROP_BOTH);
  EXPECT_EQ(BankDropModeOf(true, true, 100), BANKDROP_OVERWRITE);
  EXPECT_EQ(BankDropModeOf(true, false, 5), BANKDROP_INSERT);
  struct Case {
    int mode, k, dx, banks;
    BankDropTarget want;
  };
  const Case cases[] = {
      {BANKDROP_BOTH, 0, 3, 3, {true, true, 0}},    // left quarter: insert before bank 0
      {BANKDROP_BOTH, 0, 16, 3, {true, false, 0}},  // middle: overwrite bank 0
      {BANKDROP_BOTH, 2, 24, 3, {true, true, 3}},   // right quarter: insert after the last bank
      {BANKDROP_INSERT, 1, 15, 3, {true, true, 1}},
      {BANKDROP_INSERT, 1, 16, 3, {true, true, 2}},
      {BANKDROP_OVERWRITE, 3, 10, 3, {}},  // no such bank
      {BANKDROP_BOTH, 4, 0, 3, {}},        // insert past the end
  };
  for (const auto& c : cases)
    EXPECT_EQ(BankDropAt(c.mode, c.k, c.dx, c.banks), c.want) << c.mode << " " << c.k << " " << c.dx;
}

}  // namespace

namespace {

TEST(PalPanelLayout, ColourDropEffect) {
  EXPECT_FALSE(PalColourDropIsCopy(true, 2, 2, false));
  EXPECT_TRUE(PalColourDropIsCopy(false, 2, 2, false));
  EXPECT_TRUE(PalColourDropIsCopy(true, 1, 2, false));
  EXPECT_TRUE(PalColourDropIsCopy(true, 2, 2, true));
}

TEST(PalPanelLayout, FrameTonesAndSelectionInfo) {
  RGBA light, dark;
  PalBoxFrameTones(RGBA{200, 100, 0, 7}, light, dark);
  EXPECT_EQ(light, (RGBA{255, 196, 96, 255}));
  EXPECT_EQ(dark, (RGBA{104, 4, 0, 255}));
  PalBoxFrameTones(RGBA{120, 50, 30, 7}, light, dark);  // dark sums to 24
  EXPECT_EQ(dark, (RGBA{64, 64, 64, 255}));
  EXPECT_EQ(PalSelectionInfo(26), "□:26 (1A)");
}

}  // namespace
