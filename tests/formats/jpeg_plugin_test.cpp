// The JPEG adapter: the check, baseline, progressive, grey, CMYK and truncated files, the
// quality mapping, progressive output and the search for the quality that meets a size limit.
#include "formats/jpeg_plugin.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "codec_test_util.h"
#include "formats/host_result.h"
#include "formats/plugin_manager.h"
#include "support/image_builders.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

namespace {

using codectest::Record;

// Fixture shared by every JPEG test: a manager that holds only the JPEG plug-in, a fresh settings
// copy on each call and a temporary folder for the files written.
class JpegCodec : public ::testing::Test {
 protected:
  // Scan returns the number of plug-ins connected, so any count other than one stops the test
  // before a load or save runs.
  void SetUp() override { ASSERT_EQ(mng.Scan({&kJpegPlugin}), 1); }
  // The last argument -1 names no preferred loader, so the manager asks its loaders in order, and
  // with one plug-in only the JPEG loader can answer.
  int Load(const std::string& path, CImgInf& img) { return mng.Load(path, img, false, -1); }
  JpegSettings Defaults() const { return codec::DefaultSettings(kJpegSettingKeys); }
  CPluginMng mng{""};
  testutil::TempDir dir;
};

// A smooth picture that compresses like a photograph.
CImgInf Photo(int w, int h) {
  // Red rises with x and green with y (at x = 8 of a width of 16, 8 * 255 / 16 = 127). Blue
  // alternates between 40 and 200 in a checkerboard of 8 by 8 cells, which adds hard edges to the
  // smooth ramps.
  CImgInf img = testutil::DirectImage(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* c = img.m_aryImg[0].Cell(x, y);
      c[0] = uint8_t(x * 255 / w);
      c[1] = uint8_t(y * 255 / h);
      c[2] = uint8_t(((x / 8 + y / 8) & 1) ? 200 : 40);
    }
  return img;
}

TEST_F(JpegCodec, CheckWantsTheMarkerAndAJpegExtension) {
  // A real JPEG is written through process index 1, and its bytes are reused under other names so
  // that content and extension vary independently.
  ASSERT_EQ(mng.Save(dir / "a.jpg", Photo(16, 16), false, 1, 0, 0), PIRC_OK);
  const auto bytes = testutil::ReadFile(dir / "a.jpg");
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int code;
  } cases[] = {
      {"b.JPEG", bytes, PIRC_OK},
      {"c.Jpe", bytes, PIRC_OK},
      {"d.jfif", bytes, PIRC_NOTHANDLED},  // JPEG content, but not a JPEG extension
      {"e.jpg", {0xFF, 0xFF, 0xD8}, PIRC_NOTHANDLED},
      {"f.jpg", {0xFF, 0x00, 0xD8}, PIRC_NOTHANDLED},
      {"g.jpg", {0xFF, 0xD8}, PIRC_BROKEN},  // no image in it
      {"h.jpg", {0xFF, 0x01, 0x02, 0x03}, PIRC_ERROR},
  };
  // Each case gets its own file, so a result depends only on that case's name and bytes.
  for (const auto& c : cases) {
    testutil::WriteFile(dir / c.name, c.bytes);
    CImgInf img;
    EXPECT_EQ(Load(dir / c.name, img), c.code) << c.name;
  }
}

TEST_F(JpegCodec, FilesOfImageMagickLoadLikeImageMagickReadsThem) {
  if (!codectest::HaveTool("convert")) GTEST_SKIP() << "ImageMagick missing";
  const std::string src = dir / "src.png";
  // Neither 61 nor 37 is a multiple of 8, so partial blocks at the right and bottom edges are
  // decoded as well.
  ASSERT_TRUE(codectest::Run("convert -size 61x37 gradient:orange-navy -swirl 90 " + codectest::Quote(src)));
  struct Case {
    const char* name;
    const char* options;
    int tolerance;
  } cases[] = {
      {"baseline.jpg", "-quality 90", 2},
      {"progressive.jpg", "-quality 80 -interlace JPEG", 2},
      {"grey.jpg", "-colorspace Gray", 2},
      {"cmyk.jpg", "-colorspace CMYK", 3},
  };
  for (const auto& c : cases) {
    const std::string path = dir / c.name;
    ASSERT_TRUE(
        codectest::Run("convert " + codectest::Quote(src) + " " + c.options + " " + codectest::Quote(path)));
    CImgInf img;
    ASSERT_EQ(Load(path, img), PIRC_OK) << c.name;
    EXPECT_FALSE(img.HasAlpha());
    codectest::Rgba want;
    // The reference is ImageMagick's own decoding, converted to sRGB, so grey and CMYK files are
    // compared as RGB.
    ASSERT_TRUE(codectest::MagickRgba(path, want, "-colorspace sRGB")) << c.name;
    const auto ours = codectest::ModelRgba(img);
    ASSERT_EQ(ours.width, 61);
    ASSERT_EQ(ours.height, 37);
    int worst = 0;
    // The bytes are RGBA and index i % 4 == 3 is alpha, which is skipped, so worst is the largest
    // difference in any colour channel.
    for (size_t i = 0; i < ours.px.size(); ++i)
      if (i % 4 != 3) worst = std::max(worst, std::abs(int(ours.px[i]) - int(want.px[i])));
    EXPECT_LE(worst, c.tolerance) << c.name;
  }
}

TEST_F(JpegCodec, TruncatedFilesLoad) {
  // Each cut file is tried once as baseline (0) and once as progressive (1).
  for (int progressive : {0, 1}) {
    // The record starts without an image, and QvpImageFromModel fills it from the model picture
    // before the save.
    Record r(kJpegSaverId, QVP_KIND_SAVE, nullptr);
    const CImgInf img = Photo(256, 256);  // large enough for the cut to fall into the scans
    QvpImageFromModel(&r.rec.image, img);
    JpegSettings s = Defaults();
    s.progression = progressive;
    ASSERT_EQ(JpegSave(&r.rec, (dir / "full.jpg").c_str(), s), QVP_OK);
    const auto bytes = testutil::ReadFile(dir / "full.jpg");
    testutil::WriteFile(dir / "cut.jpg",
                        std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(bytes.size() * 2 / 3)));
    CImgInf back;
    EXPECT_EQ(Load(dir / "cut.jpg", back), PIRC_OK) << progressive;
    // The decoded picture keeps the full width from the frame header even though part of the data
    // is gone.
    EXPECT_EQ(back.m_aryImg[0].m_nWidth, 256);
  }
}

TEST_F(JpegCodec, QualityMappingAndProgressiveOutput) {
  // The setting's 0 to 100 scale maps to encoder qualities whose lowest value is 15, not 0.
  EXPECT_EQ(JpegEncoderQuality(0), 15);
  EXPECT_EQ(JpegEncoderQuality(50), 57);
  EXPECT_EQ(JpegEncoderQuality(100), 100);
  const CImgInf pal = testutil::PaletteImage(40, 30, 7);
  Record r(kJpegSaverId, QVP_KIND_SAVE, &pal);
  JpegSettings s = Defaults();
  s.progression = 1;
  ASSERT_EQ(JpegSave(&r.rec, (dir / "p.jpg").c_str(), s), QVP_OK);
  const auto f = testutil::ReadFile(dir / "p.jpg");
  bool sof2 = false;
  // Any FF C2 pair counts, and C2 is the progressive DCT start-of-frame marker in the JPEG
  // standard.
  for (size_t i = 0; i + 1 < f.size(); ++i) sof2 = sof2 || (f[i] == 0xFF && f[i + 1] == 0xC2);
  EXPECT_TRUE(sof2);
  CImgInf back;
  ASSERT_EQ(Load(dir / "p.jpg", back), PIRC_OK);
  // A palette image is written through its bank.
  const auto want = codectest::ModelRgba(pal);
  const auto got = codectest::ModelRgba(back);
  int worst = 0;
  for (size_t i = 0; i < got.px.size(); ++i)
    if (i % 4 != 3) worst = std::max(worst, std::abs(int(got.px[i]) - int(want.px[i])));
  // The bound is loose because palette colours pass through lossy compression, so it only catches
  // a wrong colour source.
  EXPECT_LT(worst, 64);
}

TEST_F(JpegCodec, SizeSearchStaysWithinTheLimit) {
  const CImgInf img = Photo(96, 80);
  Record r(kJpegSaverId, QVP_KIND_SAVE, &img);
  uint64_t best = 0, worst = 0;
  // best is the encoded size at encoder quality 100 and worst the size at quality 0, and the limit
  // cases below are placed relative to these two sizes.
  ASSERT_EQ(JpegEncodedSize(&r.rec, 100, false, &best), QVP_OK);
  ASSERT_EQ(JpegEncodedSize(&r.rec, 0, false, &worst), QVP_OK);
  // The order must be strict so that the midpoint case lies between the two ends and leaves a real
  // search.
  ASSERT_LT(worst, best);
  struct Case {
    int value, radix;
    int quality;  // -1: check the limit only
  } cases[] = {
      {31, 0, 0},              // below 32 bytes nothing is searched
      {int(worst) - 1, 0, 0},  // nothing fits
      {int(best), 0, 100},     // the best quality fits exactly
      {100000000, 2, 100},     // 100000000 MiB: a limit beyond 32 bits
      {int((worst + best) / 2), 0, -1},
      {int(best / 1024), 1, -1},
  };
  for (const auto& c : cases) {
    JpegSettings s = Defaults();
    s.fileSizeLimEnb = 1;
    s.fileSizeLimVal = c.value;
    s.fileSizeLimRadix = c.radix;
    // Starting at -1 makes a search that never writes its result fail the comparison.
    int q = -1;
    ASSERT_EQ(JpegSearchQuality(&r.rec, s, &q), QVP_OK);
    if (c.quality >= 0) {
      EXPECT_EQ(q, c.quality) << c.value;
    }
    const uint64_t limit = JpegSizeLimit(s);
    // For the open cases the answer must be the highest quality that fits: q fits and q + 1 does
    // not.
    if (c.quality < 0) {
      uint64_t size = 0, above = 0;
      ASSERT_EQ(JpegEncodedSize(&r.rec, q, false, &size), QVP_OK);
      EXPECT_LE(size, limit);
      ASSERT_EQ(JpegEncodedSize(&r.rec, q + 1, false, &above), QVP_OK);
      EXPECT_GT(above, limit) << "quality " << q + 1 << " would also fit";
      // JpegSave with the limit enabled must also end within the limit, so the search is applied
      // on save too.
      ASSERT_EQ(JpegSave(&r.rec, (dir / "s.jpg").c_str(), s), QVP_OK);
      EXPECT_LE(std::filesystem::file_size(dir / "s.jpg"), limit);
    }
  }
  // Radix 2 shifts the value left by 20 bits, and 100000000 << 20 is about 1.05e14, far above 32
  // bits.
  EXPECT_EQ(JpegSizeLimit(JpegSettings{0, 0, 1, 100000000, 2}), uint64_t(100000000) << 20);
}

}  // namespace

namespace {

// The frame marker and whether every quantisation table is 8-bit, from the segments before
// the first scan.
struct JpegFrame {
  // -1 means no start-of-frame marker was found before the first scan.
  int sof = -1;
  bool tables8bit = true;
  int tables = 0;
};
// Walks marker segments from offset 2. Each segment is FF, a marker byte and a big-endian length
// that counts itself but not the two marker bytes, so the next segment starts at i + 2 + len. The
// walk stops at the start of scan (DA) or at a segment that would run past the end of the file.
JpegFrame ReadFrame(const std::vector<uint8_t>& f) {
  JpegFrame out;
  size_t i = 2;  // after SOI
  while (i + 4 <= f.size() && f[i] == 0xFF) {
    const int marker = f[i + 1];
    const size_t len = size_t(f[i + 2]) << 8 | f[i + 3];
    if (marker == 0xDA || i + 2 + len > f.size()) break;
    // C0 to CF are start-of-frame markers except C4, C8 and CC, which the JPEG standard gives to
    // other uses.
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
      out.sof = marker;
    if (marker == 0xDB) {
      // A DQT segment may hold several tables, and each begins with a byte whose high nibble is
      // the precision: 0 means 64 one-byte entries, anything else 64 two-byte entries. For
      // example, len 132 holds two 8-bit tables, at i + 4 and i + 69, ending at i + 134.
      for (size_t p = i + 4; p < i + 2 + len;) {
        const bool wide = (f[p] >> 4) != 0;
        out.tables8bit = out.tables8bit && !wide;
        ++out.tables;
        p += 1 + (wide ? 128 : 64);
      }
    }
    i += 2 + len;
  }
  return out;
}

// The JPEG standard allows only 8-bit quantisation tables in a baseline (C0) frame, and the lowest
// qualities give the largest table entries.
TEST_F(JpegCodec, LowestQualitiesStayBaseline) {
  const CImgInf img = Photo(64, 48);
  Record r(kJpegSaverId, QVP_KIND_SAVE, &img);
  // Settings 0, 1 and 10 (the lowest preset), and encoder quality 0 through a limit too small.
  struct Case {
    int quality;
    int limitBytes;
  } cases[] = {{0, 0}, {1, 0}, {10, 0}, {50, 0}, {50, 31}};
  for (const auto& c : cases) {
    JpegSettings s = Defaults();
    s.quality = c.quality;
    if (c.limitBytes) {
      s.fileSizeLimEnb = 1;
      s.fileSizeLimVal = c.limitBytes;
      s.fileSizeLimRadix = 0;
    }
    const std::string path =
        dir / ("q" + std::to_string(c.quality) + "_" + std::to_string(c.limitBytes) + ".jpg");
    ASSERT_EQ(JpegSave(&r.rec, path.c_str(), s), QVP_OK);
    const JpegFrame frame = ReadFrame(testutil::ReadFile(path));
    EXPECT_EQ(frame.sof, 0xC0) << path;
    // A colour picture is expected to carry at least two tables, and none of them may be 16-bit.
    EXPECT_GE(frame.tables, 2) << path;
    EXPECT_TRUE(frame.tables8bit) << path;
    // A full decode by ImageMagick, run only when convert exists, shows that the file decodes as
    // well as parses.
    if (codectest::HaveTool("convert")) {  // ImageMagick decodes the whole file
      const auto decoded = testutil::MagickRead(path);
      ASSERT_TRUE(decoded.has_value()) << path;
      EXPECT_EQ(decoded->width, 64);
      EXPECT_EQ(decoded->height, 48);
    }
  }
}

}  // namespace
