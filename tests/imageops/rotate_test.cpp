// Rotation by an angle and shift, checked against the exact quarter turns and flips.
#include "imageops/rotate.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/result_text.h"
#include "support/image_builders.h"

namespace {

using testutil::Bytes;
using testutil::DirectImage;
using testutil::PaletteImage;
using testutil::SameContent;

// Appends one region to the image and sets only its level and centre position.
void AddRegion(CImgInf& img, int level, int x, int y) {
  const int r = img.m_impRct.Add();
  img.m_impRct[r].level = int16_t(level), img.m_impRct[r].x = x, img.m_impRct[r].y = y;
}

// Without antialias, turns of 90 and 180 degrees must match the image's own exact operations byte
// for byte. This holds for direct and palette images alike, with regions attached, so any
// interpolation or rounding in these cases would show.
TEST(RotateImage, QuarterAndHalfTurnsWithoutAntialiasAreExact) {
  for (bool palette : {false, true}) {
    CImgInf src = palette ? PaletteImage(7, 5, 16, 1, 2) : DirectImage(7, 5, 2, true);
    AddRegion(src, 0, 1, 0);
    AddRegion(src, 0, 6, 4);
    AddRegion(src, 1, 2, 1);
    ImgRotPrm prm;
    prm.m_nFlag = 0;  // no antialias; with two levels the size could not change anyway
    // The quarter turns use a one-level copy because ROTF_RESIZE must swap 7 x 5 to 5 x 7, which
    // the note above says a two-level image would not do.
    CImgInf single = palette ? PaletteImage(7, 5, 16) : DirectImage(7, 5, 1, true);
    AddRegion(single, 0, 5, 1);

    prm.m_dAngle = 90.0;
    // Only ROTF_RESIZE is set, so the output takes the turned size and no antialias runs.
    prm.m_nFlag = ROTF_RESIZE;
    CImgInf out, want = single;
    ASSERT_EQ(RotateImage(nullptr, single, out, prm, RGBA{}), IMGRC_OK);
    ASSERT_TRUE(want.Rot90R());
    EXPECT_TRUE(SameContent(out, want)) << "right, palette " << palette;

    // Direction 1 turns left, matched by Rot90L.
    prm.m_nDirType = 1;
    want = single;
    ASSERT_EQ(RotateImage(nullptr, single, out, prm, RGBA{}), IMGRC_OK);
    ASSERT_TRUE(want.Rot90L());
    EXPECT_TRUE(SameContent(out, want)) << "left, palette " << palette;

    // A half turn keeps the size, so the two-level image with three regions can be used. It must
    // equal a horizontal plus a vertical flip.
    prm.m_dAngle = 180.0;
    prm.m_nDirType = 0;
    want = src;
    ASSERT_EQ(RotateImage(nullptr, src, out, prm, RGBA{}), IMGRC_OK);
    ASSERT_TRUE(want.FlipH() && want.FlipV());
    EXPECT_TRUE(SameContent(out, want)) << "half turn, palette " << palette;
  }
}

// 360 degrees is a zero turn. With the default flags, antialias included, the output must still
// equal the source exactly.
TEST(RotateImage, AntialiasAtZeroDegreesIsTheIdentity) {
  const CImgInf src = DirectImage(9, 6, 1, true);
  ImgRotPrm prm;
  prm.m_dAngle = 360.0;
  CImgInf out;
  ASSERT_EQ(RotateImage(nullptr, src, out, prm, RGBA{}), IMGRC_OK);
  EXPECT_TRUE(SameContent(out, src));
}

// Without ROTF_RESIZE the output keeps 100 x 50. The turned 50 x 100 picture covers only columns
// 25 to 74 of it, so (0, 25) and (99, 0) show the pen.
TEST(RotateImage, WithoutResizeTheCornersTakeThePen) {
  const CImgInf src = DirectImage(100, 50);
  ImgRotPrm prm;
  prm.m_dAngle = 90.0;
  prm.m_nFlag = 0;
  const RGBA pen{9, 8, 7, 255};
  CImgInf out;
  ASSERT_EQ(RotateImage(nullptr, src, out, prm, pen), IMGRC_OK);
  ASSERT_EQ(out.m_aryImg[0].m_nWidth, 100);
  ASSERT_EQ(out.m_aryImg[0].m_nHeight, 50);
  EXPECT_EQ(0, std::memcmp(out.m_aryImg[0].Cell(0, 25), &pen, 4));
  EXPECT_EQ(0, std::memcmp(out.m_aryImg[0].Cell(99, 0), &pen, 4));
  // The centre column 50 shows source row 25..: pixel (50, t) comes from (t + 25, 49 - 50 + 25).
  EXPECT_EQ(0, std::memcmp(out.m_aryImg[0].Cell(50, 10), src.m_aryImg[0].Cell(35, 24), 4));
}

// The default record turns by 45 degrees with resize and antialias, yet each of the three mip
// levels keeps its size of 16 >> k by 8 >> k.
TEST(RotateImage, MipmapsKeepTheirSizesAndPalettesNeverBlend) {
  const CImgInf mips = DirectImage(16, 8, 3);
  ImgRotPrm prm;  // 45 degrees, resize and antialias
  CImgInf out;
  ASSERT_EQ(RotateImage(nullptr, mips, out, prm, RGBA{}), IMGRC_OK);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(out.m_aryImg[size_t(k)].m_nWidth, 16 >> k);
    EXPECT_EQ(out.m_aryImg[size_t(k)].m_nHeight, 8 >> k);
  }
  // A palette image gives the same result with and without antialias, so indices are never mixed.
  // 10 x 10 turned by 45 degrees is 14.14 wide, so 14.
  const CImgInf pal = PaletteImage(10, 10, 16);
  CImgInf blended, plain;
  ASSERT_EQ(RotateImage(nullptr, pal, blended, prm, RGBA{3, 0, 0, 0}), IMGRC_OK);
  prm.m_nFlag = ROTF_RESIZE;
  ASSERT_EQ(RotateImage(nullptr, pal, plain, prm, RGBA{3, 0, 0, 0}), IMGRC_OK);
  EXPECT_TRUE(SameContent(blended, plain));
  EXPECT_EQ(blended.m_aryImg[0].m_nWidth, 14);
  EXPECT_EQ(blended.m_aryImg[0].Cell(0, 0)[0], 3);  // a corner outside the picture has the pen index
}

TEST(RotateImage, SeparateModeKeepsHiddenColourOutOfVisibleEdges) {
  // Visible white square in the middle of transparent pixels whose hidden colour is red.
  CImgInf src = DirectImage(20, 20, 1, true);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      uint8_t* c = src.m_aryImg[0].Cell(x, y);
      const bool in = x >= 5 && x < 15 && y >= 5 && y < 15;
      // Red is 255 everywhere, but green and blue are 255 only inside. A visible output pixel with
      // green under 250 has therefore taken colour from the hidden red.
      c[0] = 255, c[1] = c[2] = in ? 255 : 0, c[3] = in ? 255 : 0;
    }
  ImgRotPrm prm;
  prm.m_dAngle = 30.0;
  CImgInf sep, mixed;
  ASSERT_EQ(RotateImage(nullptr, src, sep, prm, RGBA{0, 0, 0, 0}), IMGRC_OK);
  // Only ROTF_SEPARATE is cleared; resize and antialias stay set.
  prm.m_nFlag &= ~ROTF_SEPARATE;
  ASSERT_EQ(RotateImage(nullptr, src, mixed, prm, RGBA{0, 0, 0, 0}), IMGRC_OK);
  int tintedSep = 0, tintedMixed = 0;
  for (size_t i = 0; i < sep.m_aryImg[0].PixelCount(); ++i) {
    const uint8_t* a = sep.m_aryImg[0].m_pData + i * 4;
    const uint8_t* b = mixed.m_aryImg[0].m_pData + i * 4;
    if (a[3] > 0 && a[1] < 250) ++tintedSep;
    if (b[3] > 0 && b[1] < 250) ++tintedMixed;
  }
  // With separate mode no visible pixel is tinted; without it, at least one is.
  EXPECT_EQ(tintedSep, 0);
  EXPECT_GT(tintedMixed, 0);
}

TEST(ShiftImage, IntegerFractionalAndWrap) {
  const CImgInf src = DirectImage(6, 3, 1, true);
  ImgShiftPrm prm;
  CImgInf out;
  // A whole-pixel shift moves columns: output column 3 is source column 2, and the freed column 0
  // takes the fill colour.
  prm.m_dShiftX = 1.0;
  ASSERT_EQ(ShiftImage(nullptr, src, out, prm, RGBA{1, 1, 1, 1}), IMGRC_OK);
  EXPECT_EQ(0, std::memcmp(out.m_aryImg[0].Cell(3, 1), src.m_aryImg[0].Cell(2, 1), 4));
  EXPECT_EQ(out.m_aryImg[0].Cell(0, 1)[0], 1);
  // A half-pixel shift averages each pair of neighbours, rounding halves up.
  prm.m_dShiftX = 0.5;
  ASSERT_EQ(ShiftImage(nullptr, src, out, prm, RGBA{}), IMGRC_OK);
  for (int x = 1; x < 6; ++x) {
    const int a = src.m_aryImg[0].Cell(x - 1, 1)[0], b = src.m_aryImg[0].Cell(x, 1)[0];
    EXPECT_EQ(out.m_aryImg[0].Cell(x, 1)[0], (a + b + 1) / 2) << x;
  }
  // With repeat, output column 0 reads from 0 - 3 = -3, which wraps to 3 on a width of 6.
  prm.m_dShiftX = 3.0;
  prm.m_nLapMode = LAP_REPEAT;
  ASSERT_EQ(ShiftImage(nullptr, src, out, prm, RGBA{}), IMGRC_OK);
  EXPECT_EQ(0, std::memcmp(out.m_aryImg[0].Cell(0, 2), src.m_aryImg[0].Cell(3, 2), 4));
  const CImgInf pal = PaletteImage(5, 2, 8);
  // Here a half-pixel shift of a palette image without wrapping leaves it unchanged.
  prm.m_dShiftX = -0.5;
  prm.m_nLapMode = LAP_NONE;
  ASSERT_EQ(ShiftImage(nullptr, pal, out, prm, RGBA{}), IMGRC_OK);
  EXPECT_TRUE(SameContent(out, pal));
  // Values beyond any image shift everything out: all fill, no overflow.
  prm.m_dShiftX = kMaxShift;
  prm.m_dShiftY = -kMaxShift;
  ASSERT_EQ(ShiftImage(nullptr, src, out, prm, RGBA{5, 5, 5, 5}), IMGRC_OK);
  EXPECT_EQ(out.m_aryImg[0].Cell(5, 2)[0], 5);
  // A NaN shift is a parameter error.
  prm.m_dShiftX = std::nan("");
  EXPECT_EQ(ShiftImage(nullptr, src, out, prm, RGBA{}), IMGRC_ERROR);
}

}  // namespace

namespace {

// Each flag set and wrap mode runs once with a ProgressRange built for 1 and once for 3. Rotation
// and shift must give the same bytes either way.
TEST(RotateImage, ThreadsGiveTheSameBytes) {
  CImgInf src = testutil::DirectImage(83, 57, 1, true);
  // Every seventh pixel is made fully transparent so that separate mode has hidden colours to keep
  // apart.
  for (size_t i = 0; i < src.m_aryImg[0].PixelCount(); i += 7) src.m_aryImg[0].m_pData[i * 4 + 3] = 0;
  for (int flags : {ROTF_RESIZE | ROTF_ANTIALIAS | ROTF_SEPARATE, ROTF_RESIZE | ROTF_ANTIALIAS, 0})
    for (int lap : {LAP_NONE, LAP_MIRROR}) {
      ImgRotPrm prm;
      prm.m_dAngle = 33.0, prm.m_nFlag = flags, prm.m_nLapMode = lap;
      CImgInf one, three;
      ProgressRange p1(nullptr, 1), p3(nullptr, 3);
      ASSERT_EQ(RotateImage(&p1, src, one, prm, RGBA{4, 5, 6, 0}), IMGRC_OK);
      ASSERT_EQ(RotateImage(&p3, src, three, prm, RGBA{4, 5, 6, 0}), IMGRC_OK);
      EXPECT_TRUE(SameContent(one, three)) << flags << " " << lap;
      ImgShiftPrm sh;
      sh.m_dShiftX = 2.25, sh.m_dShiftY = -1.5, sh.m_nLapMode = lap;
      ASSERT_EQ(ShiftImage(&p1, src, one, sh, RGBA{}), IMGRC_OK);
      ASSERT_EQ(ShiftImage(&p3, src, three, sh, RGBA{}), IMGRC_OK);
      EXPECT_TRUE(SameContent(one, three));
    }
}

}  // namespace
