// Window title, status text, information-window fields, level list and image information.
#include "shell/view_texts.h"

#include <gtest/gtest.h>

#include "support/image_builders.h"

namespace {

// The view number suffix appears only when views exceeds 1. The size depends on the level, not the
// zoom. With IMG_ALL it is the side-by-side layout: the 40-wide level 0 plus the 20-wide level 1
// gives 60*20. Level 1 alone shows its own 20*10 even at 50 %.
TEST(ViewTexts, Title) {
  const CImgInf pal = testutil::PaletteImage(8, 8, 16, 2, 1, true);
  CImgInf pal3 = testutil::PaletteImage(8, 8, 16, 2, 1, false);
  // Only bank 1 is cut to 3 colours, and the case that views bank 1 shows 3色, so the count comes
  // from the viewed bank.
  pal3.m_aryPal[1].SetColNum(3);
  const CImgInf dir = testutil::DirectImage(40, 20, 2, false);
  const CImgInf dirA = testutil::DirectImage(40, 20, 1, true);
  struct Case {
    const CImgInf* img;
    bool modified;
    int zoom, level, bank, viewNo, views;
    const char* want;
  } cases[] = {
      {&pal, true, 100, 0, 0, 2, 2, "更新：x.png @ 100% 8*8 PAL[16色:RGBA] #2"},
      {&pal3, false, 100, 0, 1, 1, 1, "x.png @ 100% 8*8 PAL[3色:RGB]"},
      {&dir, false, 3200, IMG_ALL, 0, 1, 1, "x.png @ 3200% 60*20 RGB"},  // layout size at 100 %
      {&dir, false, 50, 1, 0, 1, 1, "x.png @ 50% 20*10 RGB"},
      {&dirA, false, 1, 0, 0, 3, 3, "x.png @ 1% 40*20 RGBA #3"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ViewTitle("x.png", c.modified, c.zoom, *c.img, c.level, c.bank, c.viewNo, c.views), c.want);
}

// Both counters show the last index: 2 levels give /1 and 3 banks give /2. A negative level drops
// the level line. A direct image has no bank line but keeps the trailing newline.
TEST(ViewTexts, StatusText) {
  const CImgInf pal = testutil::PaletteImage(8, 8, 16, 3, 2, false);
  const CImgInf dirA = testutil::DirectImage(8, 8, 1, true);
  EXPECT_EQ(ViewStatusText(pal, 1, 1), "MMﾚﾍﾞﾙ：1/1\nPAL:16:RGB\nBNK:1/2");
  EXPECT_EQ(ViewStatusText(pal, 0, -1), "PAL:16:RGB\nBNK:0/2");
  EXPECT_EQ(ViewStatusText(dirA, 0, 0), "MMﾚﾍﾞﾙ：0/0\nRGBA\n");
}

// Bytes are padded to three decimal places plus two hex digits, and are empty outside 0..255.
// Coordinates are padded to four places plus four hex digits, and are empty from 9999 on.
TEST(ViewTexts, InfoFieldFormatsAndRanges) {
  EXPECT_EQ(InfoByteText(0), "  0 (00)");
  EXPECT_EQ(InfoByteText(255), "255 (FF)");
  EXPECT_EQ(InfoByteText(256), "");
  EXPECT_EQ(InfoByteText(-1), "");
  EXPECT_EQ(InfoCoordText(9998), "9998 (270E)");
  EXPECT_EQ(InfoCoordText(9999), "");
  EXPECT_EQ(InfoCoordText(12), "  12 (000C)");
}

// Index 7 is past the 4 colours, yet the stored palette entry is still read, giving r 1 and b 3. A
// point outside the level clears the pixel fields but keeps the size; a missing level clears the
// size too.
TEST(ViewTexts, InfoFieldsOfAPixel) {
  CImgInf pal = testutil::PaletteImage(4, 3, 4);
  pal.m_aryPal[0].m_pCol[7] = RGBA{1, 2, 3, 4};
  pal.m_aryImg[0].Cell(2, 1)[0] = 7;  // past the colour count: the stored entry
  InfoFields f = ViewInfoFields(pal, 0, 0, 2, 1);
  EXPECT_EQ(f.r, "  1 (01)");
  EXPECT_EQ(f.b, "  3 (03)");
  EXPECT_EQ(f.a, "");  // no alpha channel
  EXPECT_EQ(f.index, "  7 (07)");
  EXPECT_EQ(f.x, "   2 (0002)");
  EXPECT_EQ(f.w, "   4 (0004)");
  EXPECT_EQ(f.h, "   3 (0003)");
  f = ViewInfoFields(pal, 0, 0, 4, 1);  // outside the level
  EXPECT_EQ(f.r, "");
  EXPECT_EQ(f.w, "   4 (0004)");
  EXPECT_EQ(ViewInfoFields(pal, 3, 0, 0, 0).w, "");  // no such level
  const CImgInf dirA = testutil::DirectImage(2, 2, 1, true);
  f = ViewInfoFields(dirA, 0, 0, 1, 1);
  EXPECT_EQ(f.a, "255 (FF)");
  EXPECT_EQ(f.index, "");
}

// The list opens with an all-levels entry and then has one entry per level, three here.
TEST(ViewTexts, LevelList) {
  EXPECT_EQ(LevelListTexts(testutil::DirectImage(8, 8, 3)),
            (std::vector<std::string>{"全て", "レベル0（オリジナル）", "レベル1（1/2）", "レベル2（1/4）"}));
}

// A 300×20 image with 2 levels has level 1 at 150×10, and there is no level 2, so its size text is
// empty. One added region gives 1個. Widening bank 0 to 40 entries leaves 24 reported unused, 40
// minus the 16 counted before.
TEST(ViewTexts, ImageInformation) {
  CImgInf pal = testutil::PaletteImage(300, 20, 16, 2, 2, true);
  pal.m_impRct.Add();
  const ImageInfoTexts t = MakeImageInfoTexts(pal, "a.png", true, "/p/a.png");
  ASSERT_TRUE(t.valid);
  EXPECT_EQ(t.title, "更新：a.png");
  EXPECT_EQ(t.size, "幅:300 (012C)  ×  高さ:20 (0014)");
  EXPECT_EQ(t.type, "インデックスカラー");
  EXPECT_EQ(t.levels, "レベル1 (全2枚)");
  EXPECT_EQ(t.levelSizes[1], "150 (0096) × 10 (000A)");
  EXPECT_EQ(t.levelSizes[2], "");
  EXPECT_EQ(t.colours, "16 (10) 色");
  EXPECT_EQ(t.regions, "1個");
  EXPECT_EQ(t.palColours, "16 (10) 色  (RGBA)");
  EXPECT_EQ(t.banks, "2バンク");
  EXPECT_EQ(t.unused, "0 (00) 色");

  pal.m_aryPal[0].SetColNum(40);
  EXPECT_EQ(MakeImageInfoTexts(pal, "a.png", false, "").unused, "24 (18) 色");

  const ImageInfoTexts d = MakeImageInfoTexts(testutil::DirectImage(4, 4), "d", false, "");
  EXPECT_EQ(d.type, "ダイレクトカラー  (RGB)");
  EXPECT_EQ(d.banks, "");
  // A default CImgInf is not valid and fills only the no-image message.
  const ImageInfoTexts none = MakeImageInfoTexts(CImgInf{}, "n", false, "");
  EXPECT_FALSE(none.valid);
  EXPECT_EQ(none.noImage, "画像が存在しません");
}

}  // namespace
