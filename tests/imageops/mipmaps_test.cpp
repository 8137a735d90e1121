// Mipmap level counts, box filtering and generation for direct and palette images.
#include "imageops/mipmaps.h"

#include <gtest/gtest.h>

#include <functional>

#include "model/result_text.h"
#include "reduce/col_rdct_engine.h"
#include "support/image_builders.h"

namespace {

TEST(MaxMipLevels, Table) {
  struct Case {
    int w, h, want;
  } cases[] = {{256, 64, 6}, {300, 256, -1}, {1024, 1024, -1}, {512, 512, 9},
               {1, 8, 0},    {0, 8, -1},     {8, -8, -1}};
  for (const auto& c : cases) EXPECT_EQ(MaxMipLevels(c.w, c.h), c.want) << c.w << "x" << c.h;
}

CImgInf RedDotBlock() {
  CImgInf img;
  img.m_aryImg.resize(1);
  img.m_aryImg[0].Create(IMGTYPE_DIR, 4, 4);
  std::memcpy(img.m_aryImg[0].Cell(1, 2), "\xff\x00\x00\xff", 4);  // the rest is black, alpha 0
  img.SetAlphaFlag(true);
  return img;
}

TEST(MakeMipLevel, SeparateAndPlainAveraging) {
  CImgInf img = RedDotBlock();
  ASSERT_TRUE(MakeMipLevel(img, 2, true));
  ASSERT_EQ(img.ImgNum(), 3);
  EXPECT_FALSE(img.m_aryImg[1].IsValid());  // made empty on the way
  EXPECT_EQ(0, std::memcmp(img.m_aryImg[2].m_pData, "\xff\x00\x00\x0f", 4));
  ASSERT_TRUE(MakeMipLevel(img, 2, false));
  EXPECT_EQ(0, std::memcmp(img.m_aryImg[2].m_pData, "\x0f\x00\x00\x0f", 4));
  EXPECT_FALSE(MakeMipLevel(img, 3, true));  // would be 0 x 0
  // A fully transparent block keeps the mean colour of its pixels.
  CImgInf clear = RedDotBlock();
  std::memcpy(clear.m_aryImg[0].Cell(1, 2), "\x40\x80\x10\x00", 4);
  ASSERT_TRUE(MakeMipLevel(clear, 1, true));
  EXPECT_EQ(0, std::memcmp(clear.m_aryImg[1].Cell(0, 1), "\x10\x20\x04\x00", 4));
}

TEST(GenerateMipLevels, DirectLevelsFromLevelZero) {
  CImgInf img = testutil::DirectImage(16, 8);
  int made = 0;
  ASSERT_EQ(GenerateMipLevels(nullptr, img, 1, 9, 0, true, &made), IMGRC_OK);
  EXPECT_EQ(made, 3);  // 8x4, 4x2, 2x1; the next would be empty
  ASSERT_EQ(img.ImgNum(), 4);
  EXPECT_EQ(img.m_aryImg[3].m_nWidth, 2);
  EXPECT_EQ(GenerateMipLevels(nullptr, img, 0, 3, 0, true), IMGRC_ERROR);
  EXPECT_EQ(GenerateMipLevels(nullptr, img, 3, 2, 0, true), IMGRC_ERROR);
}

TEST(GenerateMipLevels, PaletteLevelsMapOntoTheBank) {
  CImgInf img = testutil::PaletteImage(8, 8, 4);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) img.m_aryImg[0].Cell(x, y)[0] = uint8_t((x / 4) + 2 * (y / 4));
  const CImgInf before = img;
  int made = 0;
  ASSERT_EQ(GenerateMipLevels(nullptr, img, 1, 2, 0, false, &made), IMGRC_OK);
  ASSERT_EQ(made, 2);
  ASSERT_EQ(img.ImgNum(), 3);
  EXPECT_EQ(img.GetImgType(2), IMGTYPE_IDX);
  EXPECT_EQ(img.PalNum(), 1);
  EXPECT_EQ(testutil::Bytes(img.m_aryImg[0]), testutil::Bytes(before.m_aryImg[0]));
  // Level 2 takes one cell per 4 x 4 block: the four quadrants' indices.
  const CImgDatIf& l2 = img.m_aryImg[2];
  EXPECT_EQ(l2.Cell(0, 0)[0], 0);
  EXPECT_EQ(l2.Cell(1, 0)[0], 1);
  EXPECT_EQ(l2.Cell(0, 1)[0], 2);
  EXPECT_EQ(l2.Cell(1, 1)[0], 3);
}

// A palette image's new levels go through the caller's reduction runner when it gives one; a
// runner that fails or is cancelled leaves the image as it was.
TEST(GenerateMipLevels, PaletteLevelsGoThroughTheRunner) {
  const CImgInf before = testutil::PaletteImage(8, 8, 4);
  struct Case {
    const char* name;
    std::function<bool(CColRdctEngine&)> run;
    int rc;
  };
  const Case cases[] = {
      {"runs", [](CColRdctEngine& e) { return e.RunNow() == RDCTERR_NONE; }, IMGRC_OK},
      {"cancelled",
       [](CColRdctEngine& e) {
         // Cancelled as the dialog's button does, while the worker runs.
         e.Start([&e](int code, int, int) {
           if (code == RDCT_NOTIFY_STARTED) e.RequestCancel();
         });
         e.Wait();
         return e.Error() == RDCTERR_NONE;
       },
       IMGRC_ABORTED},
      {"failed", [](CColRdctEngine&) { return false; }, IMGRC_MEMORY},
  };
  CImgInf plain = before;
  ASSERT_EQ(GenerateMipLevels(nullptr, plain, 1, 2, 0, false), IMGRC_OK);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CImgInf img = before;
    int calls = 0;
    const int rc = GenerateMipLevels(nullptr, img, 1, 2, 0, false, nullptr, [&](CColRdctEngine& e) {
      ++calls;
      return c.run(e);
    });
    EXPECT_EQ(rc, c.rc);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(testutil::SameContent(img, rc == IMGRC_OK ? plain : before));
  }
  // Direct images need no reduction.
  CImgInf direct = testutil::DirectImage(8, 8);
  int calls = 0;
  ASSERT_EQ(GenerateMipLevels(nullptr, direct, 1, 2, 0, false, nullptr,
                              [&](CColRdctEngine&) { return ++calls, false; }),
            IMGRC_OK);
  EXPECT_EQ(calls, 0);
}

TEST(GenerateMipLevels, ABankOfOneColourGivesAPaletteImage) {
  CImgInf img = testutil::PaletteImage(4, 4, 1);
  ASSERT_EQ(GenerateMipLevels(nullptr, img, 1, 2, 0, true), IMGRC_OK);
  ASSERT_EQ(img.ImgNum(), 3);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(img.GetImgType(k), IMGTYPE_IDX) << k;
  EXPECT_EQ(img.m_aryImg[2].Cell(0, 0)[0], 0);
}

}  // namespace
