// Resampling, canvas resize, MapCoord, ProgressRange and the edge colour extension.
#include "imageops/resample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "imageops/map_coord.h"
#include "model/result_text.h"
#include "platform/image_budget.h"
#include "support/image_builders.h"

namespace {

using testutil::DirectImage;
using testutil::PaletteImage;

// A one-row direct image of grey values (alpha 255).
CImgInf GreyRow(const std::vector<int>& values, bool alpha = false) {
  CImgInf img;
  img.m_aryImg.resize(1);
  img.m_aryImg[0].Create(IMGTYPE_DIR, int(values.size()), 1);
  for (size_t i = 0; i < values.size(); ++i) {
    uint8_t* c = img.m_aryImg[0].Cell(int(i), 0);
    c[0] = c[1] = c[2] = uint8_t(values[i]);
    c[3] = 255;
  }
  img.SetAlphaFlag(alpha);
  return img;
}

std::vector<int> Reds(const CImgInf& img) {
  std::vector<int> v;
  const CImgDatIf& p = img.m_aryImg[0];
  for (int y = 0; y < p.m_nHeight; ++y)
    for (int x = 0; x < p.m_nWidth; ++x) v.push_back(p.Cell(x, y)[0]);
  return v;
}

TEST(MapCoord, EveryWrapMode) {
  struct Case {
    int c, n, mode, want;
  } cases[] = {
      {-1, 4, LAP_MIRROR, 0}, {-2, 4, LAP_MIRROR, 1}, {4, 4, LAP_MIRROR, 3},  {5, 4, LAP_MIRROR, 2},
      {-5, 4, LAP_MIRROR, 3}, {8, 4, LAP_MIRROR, 0},  {-5, 4, LAP_REPEAT, 3}, {9, 4, LAP_REPEAT, 1},
      {-1, 4, LAP_REPEAT, 3}, {-4, 4, LAP_REPEAT, 0}, {-7, 4, LAP_CLAMP, 0},  {70, 4, LAP_CLAMP, 3},
      {-1, 4, LAP_NONE, -1},  {4, 4, LAP_NONE, -1},   {2, 4, LAP_NONE, 2},    {5, 4, 9, -1},
      {-1, 1, LAP_MIRROR, 0}, {3, 1, LAP_REPEAT, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(MapCoord(c.c, c.n, c.mode), c.want) << c.c << " mode " << c.mode;
}

TEST(ProgressRange, SubRangesAndClamps) {
  std::vector<int> seen;
  ProgressRange prog([&](int p) {
    seen.push_back(p);
    return 0;
  });
  {
    ProgressShare half(&prog, 0.5f);
    prog.Report(100);
  }
  prog.Report(50);  // half of the remaining half
  prog.SetRange(90.0f, 50.0f);
  EXPECT_EQ(prog.Span(), 10.0f);
  prog.SetRange(-5.0f, std::nanf(""));
  EXPECT_EQ(prog.Base(), 0.0f);
  EXPECT_EQ(prog.Span(), 0.0f);
  EXPECT_EQ(seen, (std::vector<int>{50, 75}));
}

TEST(Resample, KnownValues) {
  CImgInf out;
  ASSERT_EQ(Resample(ITP_BILINEAR, nullptr, GreyRow({0, 255}), out, 4, 1, 0), IMGRC_OK);
  EXPECT_EQ(Reds(out), (std::vector<int>{0, 63, 191, 255}));
  ASSERT_EQ(Resample(ITP_AREA, nullptr, GreyRow({0, 90, 180}), out, 2, 1, 0), IMGRC_OK);
  EXPECT_EQ(Reds(out), (std::vector<int>{30, 150}));
  ASSERT_EQ(Resample(ITP_NEAREST, nullptr, GreyRow({10, 20, 30, 40}), out, 2, 1, 0), IMGRC_OK);
  EXPECT_EQ(Reds(out), (std::vector<int>{20, 40}));
  // Bicubic reproduces a constant and keeps a step inside the value range at 2x.
  ASSERT_EQ(Resample(ITP_BICUBIC, nullptr, GreyRow({0, 0, 255, 255}), out, 8, 1, 0), IMGRC_OK);
  for (int v : Reds(out)) EXPECT_LE(v, 255);
  EXPECT_EQ(Reds(out).front(), 0);
  EXPECT_GE(Reds(out).back(), 254);
  // Without the alpha channel the alpha byte is 0.
  EXPECT_EQ(out.m_aryImg[0].Cell(0, 0)[3], 0);
  // The loop flag wraps the taps: the last output mixes with the first source pixel.
  ASSERT_EQ(Resample(ITP_BILINEAR, nullptr, GreyRow({0, 255}), out, 4, 1, SCLF_LOOP_LR), IMGRC_OK);
  EXPECT_EQ(Reds(out), (std::vector<int>{63, 63, 191, 191}));
}

TEST(Resample, Failures) {
  CImgInf out;
  EXPECT_EQ(Resample(ITP_LANCZOS3, nullptr, GreyRow({1, 2}), out, 4, 1, 0), IMGRC_UNSUPPORTED);
  EXPECT_EQ(Resample(7, nullptr, GreyRow({1, 2}), out, 4, 1, 0), IMGRC_UNSUPPORTED);
  EXPECT_EQ(Resample(ITP_BILINEAR, nullptr, PaletteImage(4, 4, 8), out, 2, 2, 0), IMGRC_ERROR);
  EXPECT_EQ(Resample(ITP_BILINEAR, nullptr, DirectImage(8, 8, 2), out, 2, 2, 0), IMGRC_ERROR);
  EXPECT_EQ(Resample(ITP_BILINEAR, nullptr, GreyRow({1}), out, 0, 2, 0), IMGRC_ERROR);
  EXPECT_EQ(Resample(ITP_BILINEAR, nullptr, CImgInf(), out, 2, 2, 0), IMGRC_ERROR);
  // Beyond the image budget: a memory failure that names the size, before any allocation.
  ClearTooLargeNote();
  EXPECT_EQ(Resample(ITP_NEAREST, nullptr, GreyRow({1}), out, 40000, 40000, 0), IMGRC_MEMORY);
  EXPECT_EQ(ImgResultMessage(IMGRC_MEMORY), ImageTooLargeText(40000, 40000));
  EXPECT_EQ(ImgResultMessage(IMGRC_MEMORY), ImgResultText(IMGRC_MEMORY));  // the note was taken
  {
    // Too large for a plane even without a budget: a parameter failure, not a crash or a huge
    // allocation.
    ScopedMaxImagePixels unlimited(UINT64_MAX);
    EXPECT_EQ(Resample(ITP_NEAREST, nullptr, GreyRow({1}), out, 40000, 40000, 0), IMGRC_ERROR);
  }
  // Abort after the first row.
  ProgressRange stop([](int) { return 1; });
  EXPECT_EQ(Resample(ITP_BICUBIC, &stop, DirectImage(8, 8), out, 16, 16, 0), IMGRC_ABORTED);
}

TEST(ScaleImage, PaletteImagesUseNearestAndKeepBanks) {
  const CImgInf src = PaletteImage(4, 4, 16, 2);
  ScalingPrm prm;  // bicubic
  CImgInf out;
  ASSERT_EQ(ScaleImage(nullptr, prm, src, out, 8, 8), IMGRC_OK);
  EXPECT_EQ(out.GetImgType(0), IMGTYPE_IDX);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(out.m_aryImg[0].Cell(x, y)[0], src.m_aryImg[0].Cell(x / 2, y / 2)[0]);
  ASSERT_EQ(out.PalNum(), 2);
  EXPECT_EQ(0, std::memcmp(out.m_aryPal[1].m_pCol, src.m_aryPal[1].m_pCol, 16 * 4));
}

TEST(ScaleImage, TwoPassReductionAndRegions) {
  CImgInf src = DirectImage(100, 100);
  const int r = src.m_impRct.Add();
  src.m_impRct[r].x = 50, src.m_impRct[r].y = 40, src.m_impRct[r].halfW = 10, src.m_impRct[r].halfH = 10;
  ScalingPrm prm;
  prm.m_nFlag = SCLF_MIN_METHOD;
  prm.m_nItpTypeMin = ITP_AREA;
  prm.m_nItpTypeNorm = ITP_BICUBIC;
  std::vector<int> seen;
  ProgressRange prog([&](int p) {
    seen.push_back(p);
    return 0;
  });
  CImgInf out;
  ASSERT_EQ(ScaleImage(&prog, prm, src, out, 50, 200), IMGRC_OK);
  // The same as averaging to 50 x 100 and then enlarging with bicubic.
  CImgInf mid, want;
  ASSERT_EQ(Resample(ITP_AREA, nullptr, src, mid, 50, 100, prm.m_nFlag), IMGRC_OK);
  ASSERT_EQ(Resample(ITP_BICUBIC, nullptr, mid, want, 50, 200, prm.m_nFlag), IMGRC_OK);
  EXPECT_EQ(testutil::Bytes(out.m_aryImg[0]), testutil::Bytes(want.m_aryImg[0]));
  // Each pass has half of the bar.
  EXPECT_EQ(seen[99], 49);
  EXPECT_EQ(seen.back(), 99);
  EXPECT_EQ(out.m_impRct[0].x, 25);
  EXPECT_EQ(out.m_impRct[0].y, 80);
  EXPECT_EQ(out.m_impRct[0].halfW, 5);
  EXPECT_EQ(out.m_impRct[0].halfH, 20);
  prm.m_nItpTypeNorm = ITP_LANCZOS3;
  prm.m_nFlag = 0;
  EXPECT_EQ(ScaleImage(nullptr, prm, src, out, 50, 50), IMGRC_UNSUPPORTED);
}

TEST(ScaleImage, BilinearShrinkAveragesToOneAndAQuarterFirst) {
  const CImgInf src = DirectImage(100, 100);
  ScalingPrm prm;
  prm.m_nItpTypeNorm = ITP_BILINEAR;
  CImgInf out, mid, want;
  ASSERT_EQ(ScaleImage(nullptr, prm, src, out, 50, 50), IMGRC_OK);
  ASSERT_EQ(Resample(ITP_AREA, nullptr, src, mid, 63, 63, 0), IMGRC_OK);
  // Enlarging from 63 to 50 is a shrink again, but 63 is already within 1.25 x.
  ASSERT_EQ(Resample(ITP_BILINEAR, nullptr, mid, want, 50, 50, 0), IMGRC_OK);
  EXPECT_EQ(testutil::Bytes(out.m_aryImg[0]), testutil::Bytes(want.m_aryImg[0]));
}

TEST(ScaleImage, ThreadsGiveTheSameBytes) {
  const CImgInf src = DirectImage(97, 61, 1, true);
  for (int method : {ITP_NEAREST, ITP_BILINEAR, ITP_BICUBIC, ITP_AREA})
    for (auto [w, h] : {std::pair{203, 130}, std::pair{40, 25}}) {
      CImgInf one, four;
      ProgressRange p1(nullptr, 1), p4(nullptr, 4);
      ASSERT_EQ(Resample(method, &p1, src, one, w, h, SCLF_SEPARATE), IMGRC_OK);
      ASSERT_EQ(Resample(method, &p4, src, four, w, h, SCLF_SEPARATE), IMGRC_OK);
      EXPECT_TRUE(testutil::SameContent(one, four)) << method;
    }
}

TEST(AreaAverage, SeparateModeKeepsHiddenColoursApart) {
  // Two fully transparent pixels of different hidden colours and two visible red ones.
  CImgInf img = GreyRow({0, 0, 0, 0}, true);
  uint8_t* p = img.m_aryImg[0].m_pData;
  const uint8_t px[4][4] = {{10, 20, 30, 0}, {30, 40, 50, 0}, {255, 0, 0, 255}, {255, 0, 0, 255}};
  std::memcpy(p, px, 16);
  CImgInf out;
  ASSERT_EQ(Resample(ITP_AREA, nullptr, img, out, 2, 1, SCLF_SEPARATE), IMGRC_OK);
  const uint8_t* o = out.m_aryImg[0].m_pData;
  EXPECT_EQ((std::vector<int>{o[0], o[1], o[2], o[3]}), (std::vector<int>{20, 30, 40, 0}));
  EXPECT_EQ((std::vector<int>{o[4], o[5], o[6], o[7]}), (std::vector<int>{255, 0, 0, 255}));
  // Without separate mode the hidden colours mix in.
  ASSERT_EQ(Resample(ITP_AREA, nullptr, img, out, 1, 1, 0), IMGRC_OK);
  EXPECT_EQ(out.m_aryImg[0].m_pData[0], 138);  // (10 + 30 + 255 + 255) / 4 rounded
}

TEST(CanvasResize, PlacesTheOldImageAndFills) {
  const CImgInf src = DirectImage(4, 4);
  CImgInf out;
  const RGBA fill{1, 2, 3, 4};
  ASSERT_EQ(CanvasResize(nullptr, src, out, 6, 6, 1, 1, LAP_NONE, fill), IMGRC_OK);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) {
      const bool inside = x >= 1 && x <= 4 && y >= 1 && y <= 4;
      const uint8_t* want =
          inside ? src.m_aryImg[0].Cell(x - 1, y - 1) : reinterpret_cast<const uint8_t*>(&fill);
      EXPECT_EQ(0, std::memcmp(out.m_aryImg[0].Cell(x, y), want, 4)) << x << "," << y;
    }
  // Repeat wraps the picture into the new area; palette cells are copied with their second byte.
  CImgInf pal = PaletteImage(3, 2, 6);
  pal.m_aryImg[0].Cell(2, 1)[1] = 0x77;
  ASSERT_EQ(CanvasResize(nullptr, pal, out, 5, 2, 0, 0, LAP_REPEAT, RGBA{}), IMGRC_OK);
  EXPECT_EQ(0, std::memcmp(out.m_aryImg[0].Cell(3, 0), pal.m_aryImg[0].Cell(0, 0), 2));
  EXPECT_EQ(out.m_aryImg[0].Cell(2, 1)[1], 0x77);
}

TEST(ExtendEdgeColours, OnePassAndWholeImage) {
  // 5 x 1: one visible pixel at the left, the rest transparent with black hidden colour.
  CImgInf img = GreyRow({0, 0, 0, 0, 0}, true);
  CImgDatIf& p = img.m_aryImg[0];
  for (int x = 0; x < 5; ++x) p.Cell(x, 0)[3] = 0;
  p.Cell(0, 0)[0] = 200, p.Cell(0, 0)[3] = 255;
  CImgInf one = img;
  ASSERT_EQ(ExtendEdgeColours(nullptr, one, 1, false, false), IMGRC_OK);
  EXPECT_EQ(Reds(one), (std::vector<int>{200, 200, 0, 0, 0}));
  EXPECT_EQ(one.m_aryImg[0].Cell(1, 0)[3], 0);  // alpha stays 0
  CImgInf all = img;
  ASSERT_EQ(ExtendEdgeColours(nullptr, all, -1, false, false), IMGRC_OK);
  EXPECT_EQ(Reds(all), (std::vector<int>{200, 200, 200, 200, 200}));
  // Looping left/right reaches the last pixel from the first in one pass.
  CImgInf loop = img;
  ASSERT_EQ(ExtendEdgeColours(nullptr, loop, 1, true, false), IMGRC_OK);
  EXPECT_EQ(Reds(loop), (std::vector<int>{200, 200, 0, 0, 200}));
  // Nothing visible: every pass finds nothing and the call ends, even with a huge limit.
  CImgInf none = GreyRow({7, 7, 7}, true);
  for (int x = 0; x < 3; ++x) none.m_aryImg[0].Cell(x, 0)[3] = 0;
  EXPECT_EQ(ExtendEdgeColours(nullptr, none, 2000000000, false, false), IMGRC_OK);
  CImgInf pal = PaletteImage(2, 2, 4, 1, 1, true);
  EXPECT_EQ(ExtendEdgeColours(nullptr, pal, 1, false, false), IMGRC_ERROR);
}

}  // namespace
