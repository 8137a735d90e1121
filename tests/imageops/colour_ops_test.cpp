// Tone adjustment of images, chroma / colour key and transparent colour unification.
#include "imageops/colour_ops.h"

#include <gtest/gtest.h>

#include "model/default_colour.h"
#include "model/result_text.h"
#include "support/image_builders.h"

namespace {

using testutil::DirectImage;
using testutil::PaletteImage;

// Builds a one-level direct image of a single 1 x 1 cell from the four RGBA bytes in memory order.
// The alpha flag is set separately, so a test can check whether an operation switches it on.
CImgInf OnePixel(RGBA c, bool alpha) {
  CImgInf img;
  img.m_aryImg.resize(1);
  img.m_aryImg[0].Create(IMGTYPE_DIR, 1, 1);
  std::memcpy(img.m_aryImg[0].m_pData, &c, 4);
  img.SetAlphaFlag(alpha);
  return img;
}

// Reads back the four bytes of the only cell of level 0, in the same order that OnePixel wrote
// them.
RGBA Pixel(const CImgInf& img) {
  RGBA c;
  std::memcpy(&c, img.m_aryImg[0].m_pData, 4);
  return c;
}

// Every cell of both levels is red with alpha 0x80. A hue shift of 180 must turn each one into
// cyan (0, 255, 255) on every level and leave the alpha at 0x80.
TEST(ToneAdjustImage, HueTurnsRedIntoCyanOnEveryLevel) {
  CImgInf src = DirectImage(4, 4, 2);
  for (auto& p : src.m_aryImg)
    for (size_t i = 0; i < p.PixelCount(); ++i) std::memcpy(p.m_pData + i * 4, "\xff\x00\x00\x80", 4);
  CImgInf dst = src;
  ToneAdjPrm prm;
  prm.m_nAdjH = 180;
  ASSERT_EQ(ToneAdjustImage(nullptr, src, dst, prm, IMG_ALL, PAL_ALL, nullptr), IMGRC_OK);
  for (const auto& p : dst.m_aryImg) EXPECT_EQ(0, std::memcmp(p.m_pData, "\x00\xff\xff\x80", 4));
  // The source is not changed, and mismatched contents are refused.
  EXPECT_EQ(src.m_aryImg[0].m_pData[0], 255);
  // This target has one level while the source has two, so the operation refuses it and returns
  // IMGRC_ERROR.
  CImgInf other = DirectImage(4, 4, 1);
  EXPECT_EQ(ToneAdjustImage(nullptr, src, other, prm, IMG_ALL, PAL_ALL, nullptr), IMGRC_ERROR);
}

// Passing bank 1 in place of PAL_ALL limits the change to that bank. A value adjustment of -100
// takes each of its colours to black and keeps each alpha. Bank 0 and the index cells must stay
// byte for byte as they were.
TEST(ToneAdjustImage, PaletteChangesOnlyTheChosenBank) {
  const CImgInf src = PaletteImage(4, 4, 8, 3);
  CImgInf dst = src;
  ToneAdjPrm prm;
  prm.m_nAdjV = -100;
  ASSERT_EQ(ToneAdjustImage(nullptr, src, dst, prm, IMG_ALL, 1, nullptr), IMGRC_OK);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(dst.m_aryPal[1].m_pCol[i], (RGBA{0, 0, 0, src.m_aryPal[1].m_pCol[i].a}));
    EXPECT_EQ(dst.m_aryPal[0].m_pCol[i], src.m_aryPal[0].m_pCol[i]);
  }
  EXPECT_EQ(testutil::Bytes(dst.m_aryImg[0]), testutil::Bytes(src.m_aryImg[0]));
}

TEST(ChromaKey, DefaultSettingsOnTable) {
  // Sets, for this scope only, the alpha that the operations give to colours they make opaque. The
  // next test shows the value being applied.
  ScopedOpaqueAlpha opaque(255);
  const ChromaKeyPrm prm;  // key blue, levels 50, keep alpha
  struct Case {
    RGBA in, want;
  } cases[] = {
      {{0, 0, 255, 255}, {0, 0, 0, 0}},      // keyed and its tint cancelled
      {{255, 0, 0, 255}, {255, 0, 0, 255}},  // far hue: untouched
      {{0, 0, 40, 200}, {0, 0, 0, 200}},     // nearly grey: protected, but the tint goes
      {{0, 255, 0, 77}, {0, 255, 0, 77}},
  };
  for (const auto& c : cases) {
    RGBA v = c.in;
    ChromaKeyColour(v, prm, 255);
    // The input's red, green and blue are printed so that a failing row of the table can be
    // identified.
    EXPECT_EQ(v, c.want) << int(c.in.r) << "," << int(c.in.g) << "," << int(c.in.b);
  }
}

// Key type 1 matches the exact key colour 10, 20, 30. That pixel's alpha becomes 0, and the image,
// which had no alpha flag, gains one. A pixel one step away in blue is not keyed. With keep
// switched off, its alpha 99 becomes the scoped opaque value 128.
TEST(ChromaKey, ColourKeyAndAlphaSwitchedOn) {
  ScopedOpaqueAlpha opaque(128);
  ChromaKeyPrm prm;
  prm.m_nKeyType = 1;
  prm.m_nFlag = 0;  // keep off: every other colour becomes opaque
  prm.m_dwKeyCol = RgbaToU32(RGBA{10, 20, 30, 255});
  CImgInf img = OnePixel(RGBA{10, 20, 30, 99}, false);
  ASSERT_EQ(ChromaKeyImage(nullptr, img, prm, IMG_ALL, PAL_ALL), IMGRC_OK);
  EXPECT_TRUE(img.HasAlpha());
  EXPECT_EQ(Pixel(img), (RGBA{10, 20, 30, 0}));
  img = OnePixel(RGBA{10, 20, 31, 99}, true);
  ASSERT_EQ(ChromaKeyImage(nullptr, img, prm, IMG_ALL, PAL_ALL), IMGRC_OK);
  EXPECT_EQ(Pixel(img).a, 128);
  // A palette image keys its bank entries, not the index cells.
  CImgInf pal = PaletteImage(2, 2, 4, 2, 1, true);
  pal.m_aryPal[1].m_pCol[2] = RGBA{10, 20, 30, 255};
  const auto cells = testutil::Bytes(pal.m_aryImg[0]);
  ASSERT_EQ(ChromaKeyImage(nullptr, pal, prm, IMG_ALL, 1), IMGRC_OK);
  EXPECT_EQ(pal.m_aryPal[1].m_pCol[2].a, 0);
  EXPECT_EQ(pal.m_aryPal[0].m_pCol[2].a, 200);  // bank 0 not chosen
  EXPECT_EQ(testutil::Bytes(pal.m_aryImg[0]), cells);
  // An image with no levels at all is refused.
  EXPECT_EQ(ChromaKeyImage(nullptr, *std::make_unique<CImgInf>(), prm, IMG_ALL, PAL_ALL), IMGRC_ERROR);
}

// The table traces the flags with a threshold of 16. With flag 0, only alpha 0 is unified to 255,
// 0, 255. Flag 1 unifies alpha 16 itself but keeps it. Flag 3 also zeroes the alpha, while 17 lies
// above the threshold and stays. Flag 2 leaves alpha 9 alone.
TEST(UnifyTransparentColour, ThresholdAndZeroAlpha) {
  struct Case {
    int flag, threshold;
    uint8_t alpha;
    RGBA want;
  } cases[] = {
      {0, 16, 0, {255, 0, 255, 0}},  {0, 16, 5, {1, 2, 3, 5}},   {1, 16, 16, {255, 0, 255, 16}},
      {3, 16, 16, {255, 0, 255, 0}}, {3, 16, 17, {1, 2, 3, 17}}, {2, 16, 9, {1, 2, 3, 9}},
  };
  for (const auto& c : cases) {
    UniTrsColPrm prm;
    prm.m_nFlag = c.flag, prm.m_nTrsAlphVal = c.threshold;
    CImgInf img = OnePixel(RGBA{1, 2, 3, c.alpha}, true);
    ASSERT_EQ(UnifyTransparentColour(img, prm, IMG_ALL, PAL_ALL), IMGRC_OK);
    EXPECT_EQ(Pixel(img), c.want) << c.flag << " " << int(c.alpha);
  }
  // Without the alpha flag, the pixel stays as it is even though its alpha byte is 0.
  CImgInf noAlpha = OnePixel(RGBA{1, 2, 3, 0}, false);
  ASSERT_EQ(UnifyTransparentColour(noAlpha, UniTrsColPrm(), IMG_ALL, PAL_ALL), IMGRC_OK);
  EXPECT_EQ(Pixel(noAlpha), (RGBA{1, 2, 3, 0}));
}

}  // namespace
