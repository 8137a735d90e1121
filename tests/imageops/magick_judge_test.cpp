// Resampling and rotation of photographs against ImageMagick as the judge: the mean absolute
// difference per channel stays small (the kernels are the same family; rounding, the pre-
// reduction before shrinking and the judge's own filter support make the difference).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "imageops/resample.h"
#include "imageops/rotate.h"
#include "model/result_text.h"
#include "support/test_files.h"

namespace {

std::optional<std::string> Photo() {
  const auto dir = testutil::CorporaDir();
  if (!dir) return std::nullopt;
  const auto p = *dir / "photos" / "kodim23.png";
  if (!std::filesystem::exists(p)) return std::nullopt;
  return p.string();
}

CImgInf ToImage(const testutil::MagickImage& m) {
  CImgInf img;
  img.m_aryImg.resize(1);
  img.m_aryImg[0].Create(IMGTYPE_DIR, m.width, m.height);
  std::memcpy(img.m_aryImg[0].m_pData, m.rgba.data(), m.rgba.size());
  return img;
}

// The judge's result of `convert PHOTO ARGS`.
std::optional<testutil::MagickImage> Judge(const std::string& photo, const std::string& args,
                                           const std::string& name) {
  const std::string out = (std::filesystem::temp_directory_path() / name).string();
  const std::string cmd = "convert '" + photo + "' " + args + " '" + out + "' >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) return std::nullopt;
  auto m = testutil::MagickRead(out);
  std::filesystem::remove(out);
  return m;
}

// Mean absolute difference of red, green and blue over the rectangle of `ours`, the judge's
// picture being centred on ours (offsets from the centre).
double MeanError(const CImgDatIf& ours, const testutil::MagickImage& judge, int margin) {
  const int dx = (judge.width - ours.m_nWidth) / 2, dy = (judge.height - ours.m_nHeight) / 2;
  double sum = 0;
  long n = 0;
  for (int y = margin; y < ours.m_nHeight - margin; ++y)
    for (int x = margin; x < ours.m_nWidth - margin; ++x) {
      const int jx = x + dx, jy = y + dy;
      if (jx < 0 || jy < 0 || jx >= judge.width || jy >= judge.height) continue;
      const uint8_t* a = ours.Cell(x, y);
      const uint8_t* b = &judge.rgba[(size_t(jy) * size_t(judge.width) + size_t(jx)) * 4];
      for (int c = 0; c < 3; ++c) sum += std::abs(int(a[c]) - int(b[c]));
      n += 3;
    }
  return n ? sum / double(n) : 1e9;
}

TEST(MagickJudge, ScalingMatchesTriangleAndCatrom) {
  const auto photo = Photo();
  if (!photo || !testutil::HaveProgram("convert")) GTEST_SKIP() << "needs the photo corpus and ImageMagick";
  const auto src = testutil::MagickRead(*photo);
  ASSERT_TRUE(src);
  const CImgInf img = ToImage(*src);
  struct Case {
    int method;
    const char* filter;
    int percent;
    double limit;
  } cases[] = {
      {ITP_BILINEAR, "Triangle", 200, 1.0},
      {ITP_BICUBIC, "Catrom", 200, 1.0},
      {ITP_BILINEAR, "Triangle", 50, 2.5},
      {ITP_BICUBIC, "Catrom", 50, 2.5},
  };
  for (const auto& c : cases) {
    const int w = src->width * c.percent / 100, h = src->height * c.percent / 100;
    CImgInf out;
    ASSERT_EQ(Resample(c.method, nullptr, img, out, w, h, 0), IMGRC_OK);
    const auto judge = Judge(*photo,
                             std::string("-filter ") + c.filter + " -resize " + std::to_string(w) + "x" +
                                 std::to_string(h) + "! -depth 8",
                             "quovex-judge-scale.png");
    ASSERT_TRUE(judge);
    ASSERT_EQ(judge->width, w);
    const double err = MeanError(out.m_aryImg[0], *judge, 2);
    RecordProperty(std::string(c.filter) + "_" + std::to_string(c.percent), std::to_string(err));
    std::printf("scale %s %d%%: mean error %.3f\n", c.filter, c.percent, err);
    EXPECT_LT(err, c.limit) << c.filter << " " << c.percent << "%";
  }
}

TEST(MagickJudge, RotationMatchesAwayFromTheEdges) {
  const auto photo = Photo();
  if (!photo || !testutil::HaveProgram("convert")) GTEST_SKIP() << "needs the photo corpus and ImageMagick";
  const auto src = testutil::MagickRead(*photo);
  ASSERT_TRUE(src);
  const CImgInf img = ToImage(*src);
  ImgRotPrm prm;
  prm.m_dAngle = 30.0;
  prm.m_nFlag = ROTF_RESIZE | ROTF_ANTIALIAS;
  CImgInf out;
  ASSERT_EQ(RotateImage(nullptr, img, out, prm, RGBA{0, 0, 0, 255}), IMGRC_OK);
  // -rotate shears three times and sizes its canvas a little larger: the centres differ by up
  // to a pixel and a half, which the limit allows for.
  const auto judge = Judge(*photo, "-background black -rotate 30 -depth 8", "quovex-judge-rotate.png");
  ASSERT_TRUE(judge);
  // The middle third of the result lies inside the turned picture.
  const CImgDatIf& p = out.m_aryImg[0];
  const int margin = std::min(p.m_nWidth, p.m_nHeight) / 3;
  const double err = MeanError(p, *judge, margin);
  std::printf("rotate 30: %dx%d, judge %dx%d, mean error %.3f\n", p.m_nWidth, p.m_nHeight, judge->width,
              judge->height, err);
  EXPECT_LT(err, 5.0);

  // The same turn as a bilinear distortion about the centre keeps the size: a tight match.
  prm.m_nFlag = ROTF_ANTIALIAS;
  ASSERT_EQ(RotateImage(nullptr, img, out, prm, RGBA{0, 0, 0, 255}), IMGRC_OK);
  const auto distort =
      Judge(*photo, "-virtual-pixel black -interpolate Bilinear -filter point -distort SRT 30 -depth 8",
            "quovex-judge-distort.png");
  ASSERT_TRUE(distort);
  const double tight = MeanError(out.m_aryImg[0], *distort, 4);
  std::printf("rotate 30 (distort SRT): mean error %.3f\n", tight);
  EXPECT_LT(tight, 1.0);
}

}  // namespace
