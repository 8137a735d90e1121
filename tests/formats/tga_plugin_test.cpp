// The TGA codec: the loader's packets across rows, origins, colour maps and damaged files,
// the saver's bytes, and agreement with ImageMagick on the TGA corpora and on our files.
#include "formats/tga_plugin.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "codec_test_util.h"
#include "formats/byte_io.h"
#include "formats/host_result.h"
#include "formats/plugin_manager.h"
#include "platform/image_budget.h"
#include "support/codec_harness.h"
#include "support/image_builders.h"
#include "support/temp_dir.h"

#ifdef QUOVEX_HAVE_STB
#include <stb/stb_image.h>
#endif

namespace {

// A TGA file put together field by field.
struct TgaFile {
  uint8_t type = 2;
  uint16_t width = 1, height = 1;
  uint8_t bits = 24;
  uint8_t descriptor = 0x20;  // top to bottom unless a case says otherwise
  uint8_t mapType = 0;
  uint16_t mapFirst = 0;
  uint16_t mapLength = 0;
  uint8_t mapBits = 0;
  std::vector<uint8_t> id, map, data;

  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> f(18, 0);
    f[0] = uint8_t(id.size());
    f[1] = mapType;
    f[2] = type;
    WriteU16Le(&f[3], mapFirst);
    WriteU16Le(&f[5], mapLength);
    f[7] = mapBits;
    WriteU16Le(&f[12], width);
    WriteU16Le(&f[14], height);
    f[16] = bits;
    f[17] = descriptor;
    f.insert(f.end(), id.begin(), id.end());
    f.insert(f.end(), map.begin(), map.end());
    f.insert(f.end(), data.begin(), data.end());
    return f;
  }
};

class TgaCodec : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(mng.Scan({&kTgaPlugin}), 1); }
  int Load(const std::string& path, CImgInf& img) { return mng.Load(path, img, false, -1); }
  int Save(const std::string& path, const CImgInf& img) { return mng.Save(path, img, false, 1, 0, 0); }
  // Loads the bytes of a file from memory; a Qvp code.
  int LoadBytes(const std::vector<uint8_t>& bytes, CImgInf& img) {
    return loader.LoadWith([&](QvpProcess* r) { return TgaLoadFromBytes(r, bytes.data(), bytes.size()); },
                           img);
  }
  CPluginMng mng{""};
  testutil::CodecHarness loader{kTgaPlugin, kTgaLoaderId};
  testutil::TempDir dir;
};

const uint8_t* Cell(const CImgInf& img, int x, int y) { return img.m_aryImg[0].Cell(x, y); }

TEST_F(TgaCodec, RunLengthPacketsGoOnIntoTheNextRow) {
  // 5 x 3, top to bottom, 24 bits: 2 literal pixels, a run of 10 that starts 3 pixels before
  // the end of row 0, then 3 literal pixels.
  TgaFile t;
  t.type = 10;
  t.width = 5;
  t.height = 3;
  t.data = {0x01, 1,  2,  3,  4,  5,  6,  // literal: (3,2,1) (6,5,4)
            0x89, 9,  8,  7,              // run of 10 of (7,8,9)
            0x02, 10, 11, 12, 13, 14, 15, 16, 17, 18};
  CImgInf img;
  ASSERT_EQ(LoadBytes(t.Bytes(), img), QVP_OK);
  std::vector<std::array<uint8_t, 3>> want = {{3, 2, 1}, {6, 5, 4}};
  for (int i = 0; i < 10; ++i) want.push_back({7, 8, 9});
  want.push_back({12, 11, 10});
  want.push_back({15, 14, 13});
  want.push_back({18, 17, 16});
  for (int i = 0; i < 15; ++i) {
    const uint8_t* c = Cell(img, i % 5, i / 5);
    EXPECT_EQ((std::array<uint8_t, 3>{c[0], c[1], c[2]}), want[size_t(i)]) << i;
  }
}

TEST_F(TgaCodec, OriginsAndRunsPastTheLastRow) {
  // 3 x 2 grey pixels 0..5 stored in file order; where each lands for each origin.
  struct Case {
    uint8_t descriptor;
    std::vector<uint8_t> picture;  // indices of the loaded picture, rows top first
  } cases[] = {
      {0x00, {3, 4, 5, 0, 1, 2}},  // bottom to top, left to right
      {0x20, {0, 1, 2, 3, 4, 5}},  // top to bottom
      {0x10, {5, 4, 3, 2, 1, 0}},  // bottom to top, right to left
      {0x30, {2, 1, 0, 5, 4, 3}},  // top to bottom, right to left
  };
  for (const auto& c : cases) {
    for (bool rle : {false, true}) {
      TgaFile t;
      t.type = rle ? 11 : 3;
      t.bits = 8;
      t.width = 3;
      t.height = 2;
      t.descriptor = c.descriptor;
      t.data = rle ? std::vector<uint8_t>{0x05, 0, 1, 2, 3, 4, 5} : std::vector<uint8_t>{0, 1, 2, 3, 4, 5};
      CImgInf img;
      ASSERT_EQ(LoadBytes(t.Bytes(), img), QVP_OK);
      std::vector<uint8_t> got;
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) got.push_back(Cell(img, x, y)[0]);
      EXPECT_EQ(got, c.picture) << int(c.descriptor) << " rle " << rle;
      // Grey files get a grey bank.
      EXPECT_EQ(img.m_aryPal[0].m_pCol[200], (RGBA{200, 200, 200, 255}));
    }
  }
  // A run longer than what is left of the picture is cut at its end.
  TgaFile t;
  t.type = 10;
  t.width = 2;
  t.height = 2;
  t.data = {0xFF, 1, 2, 3};
  CImgInf img;
  ASSERT_EQ(LoadBytes(t.Bytes(), img), QVP_OK);
  EXPECT_EQ(Cell(img, 1, 1)[0], 3);
}

TEST_F(TgaCodec, ColourMapsAndFiveBitColours) {
  // 8-bit pixels with a map of 16-bit entries: the 5-bit values are widened.
  TgaFile t;
  t.type = 1;
  t.bits = 8;
  t.width = 3;
  t.mapType = 1;
  t.mapLength = 3;
  t.mapBits = 16;
  t.map = {0x00, 0x7C, 0xE0, 0x03, 0x21, 0x04};  // red 31, green 31, (1, 1, 1)
  t.data = {0, 1, 2};
  CImgInf img;
  ASSERT_EQ(LoadBytes(t.Bytes(), img), QVP_OK);
  ASSERT_EQ(img.PalNum(), 1);
  EXPECT_FALSE(img.HasAlpha());
  EXPECT_EQ(img.m_aryPal[0].m_nColNum, 256);
  EXPECT_EQ(img.m_aryPal[0].m_pCol[0], (RGBA{255, 0, 0, 255}));
  EXPECT_EQ(img.m_aryPal[0].m_pCol[1], (RGBA{0, 255, 0, 255}));
  EXPECT_EQ(img.m_aryPal[0].m_pCol[2], (RGBA{8, 8, 8, 255}));

  // A map whose first entry index is 2 holds the colours of indices 2, 3, ...
  t.mapFirst = 2;
  t.data = {2, 3, 4};
  ASSERT_EQ(LoadBytes(t.Bytes(), img), QVP_OK);
  EXPECT_EQ(img.m_aryPal[0].m_pCol[2], (RGBA{255, 0, 0, 255}));
  EXPECT_EQ(img.m_aryPal[0].m_pCol[4], (RGBA{8, 8, 8, 255}));

  // A map of 32-bit entries gives alpha.
  t.mapFirst = 0;
  t.mapBits = 32;
  t.mapLength = 1;
  t.map = {10, 20, 30, 40};
  t.data = {0, 0, 0};
  ASSERT_EQ(LoadBytes(t.Bytes(), img), QVP_OK);
  EXPECT_TRUE(img.HasAlpha());
  EXPECT_EQ(img.m_aryPal[0].m_pCol[0], (RGBA{30, 20, 10, 40}));

  // A 16-bit true-colour file has no alpha, whatever its attribute bits say.
  TgaFile d;
  d.bits = 16;
  d.width = 2;
  d.descriptor = 0x21;
  d.data = {0xFF, 0xFF, 0x1F, 0x00};
  ASSERT_EQ(LoadBytes(d.Bytes(), img), QVP_OK);
  EXPECT_FALSE(img.HasAlpha());
  EXPECT_EQ(Cell(img, 0, 0)[0], 255);
  EXPECT_EQ(Cell(img, 1, 0)[2], 255);
  EXPECT_EQ(Cell(img, 1, 0)[0], 0);

  // A true-colour file may carry a colour map it does not use: it is passed over.
  TgaFile m;
  m.mapType = 1;
  m.mapLength = 2;
  m.mapBits = 24;
  m.map = {1, 1, 1, 2, 2, 2};
  m.id = {'i', 'd'};
  m.data = {30, 20, 10};
  ASSERT_EQ(LoadBytes(m.Bytes(), img), QVP_OK);
  EXPECT_EQ(img.PalNum(), 0);
  EXPECT_EQ(Cell(img, 0, 0)[0], 10);
  EXPECT_EQ(Cell(img, 0, 0)[2], 30);
}

TEST_F(TgaCodec, DamagedAndUnsupportedFiles) {
  // The decoders' own checks, behind the image budget (which refuses the huge sizes here as
  // too large before them: tests/formats/image_budget_load_test.cpp).
  ScopedMaxImagePixels unlimited(UINT64_MAX);
  TgaFile good;
  good.width = 2;
  good.data = {1, 2, 3, 4, 5, 6};
  auto with = [&](auto change) {
    TgaFile t = good;
    change(t);
    return t.Bytes();
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int code;
  } cases[] = {
      {"short header", std::vector<uint8_t>(10, 0), QVP_ERR_FILE},
      {"image type 4", with([](TgaFile& t) { t.type = 4; }), QVP_ERR_PARAM},
      {"width 0", with([](TgaFile& t) { t.width = 0; }), QVP_ERR_PARAM},
      {"depth 12", with([](TgaFile& t) { t.bits = 12; }), QVP_ERR_PARAM},
      {"grey of 24 bits", with([](TgaFile& t) { t.type = 3, t.bits = 24; }), QVP_ERR_PARAM},
      {"mapped without map", with([](TgaFile& t) { t.type = 1, t.bits = 8; }), QVP_ERR_PARAM},
      {"map entries of 8 bits",
       with([](TgaFile& t) { t.type = 1, t.bits = 8, t.mapType = 1, t.mapLength = 1, t.mapBits = 8; }),
       QVP_ERR_PARAM},
      {"first map entry past 255", with([](TgaFile& t) {
         t.type = 1, t.bits = 8, t.mapType = 1, t.mapFirst = 256, t.mapLength = 300, t.mapBits = 24;
       }),
       QVP_ERR_PARAM},
      {"map cut short",
       with([](TgaFile& t) { t.type = 1, t.bits = 8, t.mapType = 1, t.mapLength = 200, t.mapBits = 24; }),
       QVP_ERR_FILE},
      {"id cut short", with([](TgaFile& t) { t.id.assign(5, 0), t.data.clear(); }), QVP_ERR_FILE},
      {"pixels cut short", with([](TgaFile& t) { t.data.pop_back(); }), QVP_ERR_FILE},
      {"packet cut short", with([](TgaFile& t) {
         t.type = 10, t.data = {0x81, 1, 2};
       }),
       QVP_ERR_FILE},
      {"huge picture, no data", with([](TgaFile& t) { t.width = t.height = 65535, t.data.clear(); }),
       QVP_ERR_FILE},
  };
  for (const auto& c : cases) {
    CImgInf img;
    EXPECT_EQ(LoadBytes(c.bytes, img), c.code) << c.what;
  }
  // Through the manager, a header the loader does not accept is declined, and a file with
  // another extension is declined even when its header is valid.
  testutil::WriteFile(dir / "t.tga", with([](TgaFile& t) { t.type = 4; }));
  testutil::WriteFile(dir / "good.dat", good.Bytes());
  testutil::WriteFile(dir / "good.Tga", good.Bytes());
  testutil::WriteFile(dir / "cut.tga", with([](TgaFile& t) { t.data.resize(2); }));
  CImgInf img;
  EXPECT_EQ(Load(dir / "t.tga", img), PIRC_NOTHANDLED);
  EXPECT_EQ(Load(dir / "good.dat", img), PIRC_NOTHANDLED);
  EXPECT_EQ(Load(dir / "good.Tga", img), PIRC_OK);
  EXPECT_EQ(Load(dir / "cut.tga", img), PIRC_FILE);
}

TEST_F(TgaCodec, ProgressAndCancel) {
  TgaFile t;
  t.width = 1;
  t.height = 4;
  t.data.assign(12, 7);
  CImgInf img;
  ASSERT_EQ(LoadBytes(t.Bytes(), img), QVP_OK);
  EXPECT_EQ(loader.progress, (std::vector<int>{0, 25, 50, 75, 100, 100}));
  loader.onProgress = [](int p) { return p >= 50 ? 1 : 0; };
  EXPECT_EQ(LoadBytes(t.Bytes(), img), QVP_ERR_CANCEL);
}

TEST_F(TgaCodec, SavedBytes) {
  // A palette image of 16 entries gets a map of 256 entries, the last 240 zero.
  CImgInf pal = testutil::PaletteImage(3, 2, 16);
  ASSERT_EQ(Save(dir / "p.tga", pal), PIRC_OK);
  const auto f = testutil::ReadFile(dir / "p.tga");
  ASSERT_EQ(f.size(), 18u + 256 * 3 + 6);
  const std::vector<uint8_t> head = {0, 1, 1, 0, 0, 0, 1, 24, 0, 0, 0, 0, 3, 0, 2, 0, 8, 0};
  EXPECT_EQ(std::vector<uint8_t>(f.begin(), f.begin() + 18), head);
  const RGBA c5 = pal.m_aryPal[0].m_pCol[5];
  EXPECT_EQ((std::vector<uint8_t>{f[18 + 15], f[18 + 16], f[18 + 17]}),
            (std::vector<uint8_t>{c5.b, c5.g, c5.r}));
  EXPECT_EQ(std::vector<uint8_t>(f.begin() + 18 + 16 * 3, f.begin() + 18 + 256 * 3),
            std::vector<uint8_t>(240 * 3, 0));
  // Rows bottom to top.
  const size_t px = 18 + 256 * 3;
  EXPECT_EQ(f[px], pal.m_aryImg[0].Cell(0, 1)[0]);
  EXPECT_EQ(f[px + 3], pal.m_aryImg[0].Cell(0, 0)[0]);

  // A direct image with alpha: 32 bits, 8 alpha bits declared.
  ASSERT_EQ(Save(dir / "d.tga", testutil::DirectImage(2, 2, 1, true)), PIRC_OK);
  const auto d = testutil::ReadFile(dir / "d.tga");
  ASSERT_EQ(d.size(), 18u + 16);
  EXPECT_EQ(d[2], 2);
  EXPECT_EQ(d[16], 32);
  EXPECT_EQ(d[17], 8);

  // Sizes above 65535 do not fit the header.
  CImgInf wide = testutil::PaletteImage(70000, 1, 2);
  testutil::CodecHarness saver(kTgaPlugin, kTgaSaverId);
  EXPECT_EQ(saver.Save(dir / "w.tga", wide), QVP_ERR_PARAM);
}

// Our files read back the same in our loader and in ImageMagick. ImageMagick keeps the rows
// in file order and notes the origin, so its reading is put upright first.
TEST_F(TgaCodec, SavedFilesReadBackExactly) {
  const bool magick = codectest::HaveTool("convert");
  for (bool palette : {true, false}) {
    for (bool alpha : {false, true}) {
      CImgInf img = palette ? testutil::PaletteImage(37, 21, 200, 1, 1, alpha)
                            : testutil::DirectImage(37, 21, 1, alpha);
      if (!palette && alpha)
        for (int i = 0; i < 37 * 21; ++i) img.m_aryImg[0].m_pData[i * 4 + 3] = uint8_t(i * 11);
      if (!alpha) {
        // Without alpha every colour is opaque in the model.
        if (palette)
          for (int i = 0; i < 256; ++i) img.m_aryPal[0].m_pCol[i].a = 255;
        else
          for (int i = 0; i < 37 * 21; ++i) img.m_aryImg[0].m_pData[i * 4 + 3] = 255;
      }
      const std::string path = dir / "r.tga";
      ASSERT_EQ(Save(path, img), PIRC_OK);
      CImgInf back;
      ASSERT_EQ(Load(path, back), PIRC_OK);
      EXPECT_EQ(back.HasAlpha(), alpha);
      EXPECT_EQ(testutil::Bytes(back.m_aryImg[0]), testutil::Bytes(img.m_aryImg[0])) << palette << alpha;
      const codectest::Rgba want = codectest::ModelRgba(img);
      EXPECT_EQ(codectest::ModelRgba(back).px, want.px);
      if (!magick) continue;
      codectest::Rgba im;
      ASSERT_TRUE(codectest::MagickRgba(path, im, "-auto-orient"));
      EXPECT_EQ(im.px, want.px) << "palette " << palette << " alpha " << alpha;
    }
  }
}

// The first-entry field of the colour map says which index the first stored entry belongs
// to; ImageMagick reads it that way, and so do we.
TEST_F(TgaCodec, FirstMapEntryAsImageMagickReadsIt) {
  if (!codectest::HaveTool("convert")) GTEST_SKIP() << "ImageMagick missing";
  TgaFile t;
  t.type = 1;
  t.bits = 8;
  t.width = 4;
  t.mapType = 1;
  t.mapFirst = 2;
  t.mapLength = 3;
  t.mapBits = 24;
  t.map = {0, 0, 255, 0, 255, 0, 255, 0, 0};
  t.data = {2, 3, 4, 2};
  const std::string path = dir / "first.tga";
  testutil::WriteFile(path, t.Bytes());
  CImgInf img;
  ASSERT_EQ(Load(path, img), PIRC_OK);
  codectest::Rgba im;
  ASSERT_TRUE(codectest::MagickRgba(path, im, "-auto-orient"));
  EXPECT_EQ(codectest::ModelRgba(img).px, im.px);
  EXPECT_EQ(img.m_aryPal[0].m_pCol[2], (RGBA{255, 0, 0, 255}));
}

// Every corpus file loads as ImageMagick reads it, or fails with a host code where
// ImageMagick refuses it too. Channels stored with 5 bits are compared on those bits.
TEST_F(TgaCodec, CorpusMatchesImageMagick) {
  const std::string corpora = codectest::Corpora();
  if (corpora.empty()) GTEST_SKIP() << "corpora missing";
  if (!codectest::HaveTool("convert")) GTEST_SKIP() << "ImageMagick missing";
  int compared = 0, refused = 0;
  for (const char* sub : {"/tga/tinytga", "/tga/truevision"}) {
    for (const auto& e : std::filesystem::directory_iterator(corpora + sub)) {
      const std::string path = e.path().string();
      const std::string ext = e.path().extension().string();
      if (ext != ".tga" && ext != ".TGA") continue;
      const auto bytes = testutil::ReadFile(path);
      CImgInf img;
      const int rc = Load(path, img);
      codectest::Rgba im;
      if (!codectest::MagickRgba(path, im, "-auto-orient")) {
        EXPECT_GE(rc, PIRC_NOTHANDLED) << path;
        EXPECT_LE(rc, PIRC_CANCEL) << path;
        ++refused;
        continue;
      }
      ASSERT_EQ(rc, PIRC_OK) << path;
      const TgaHeader h = TgaParseHeader(bytes.data());
      const bool five = h.pixelBits == 8 ? (h.imageType == 1 || h.imageType == 9) && h.mapEntryBits <= 16
                                         : h.pixelBits <= 16;
      const uint8_t mask = five ? 0xF8 : 0xFF;
      const codectest::Rgba ours = codectest::ModelRgba(img);
      ASSERT_EQ(ours.width, im.width) << path;
      ASSERT_EQ(ours.height, im.height) << path;
      size_t diffs = 0;
      for (size_t i = 0; i < ours.px.size(); ++i) {
        const bool isAlpha = i % 4 == 3;
        if (isAlpha && !img.HasAlpha()) continue;
        const uint8_t m = isAlpha ? 0xFF : mask;
        if ((ours.px[i] & m) != (im.px[i] & m)) ++diffs;
      }
      EXPECT_EQ(diffs, 0u) << path;
      ++compared;
    }
  }
  EXPECT_GT(compared, 50);
  EXPECT_GE(refused, 1);
}

// Pixels as run-length packets: a run for each stretch of equal pixels, literal packets
// between them; packets go on across rows.
std::vector<uint8_t> RunLength(const std::vector<std::vector<uint8_t>>& pixels) {
  std::vector<uint8_t> out;
  size_t i = 0;
  while (i < pixels.size()) {
    size_t run = 1;
    while (i + run < pixels.size() && run < 128 && pixels[i + run] == pixels[i]) ++run;
    if (run > 1) {
      out.push_back(uint8_t(0x80 | (run - 1)));
      out.insert(out.end(), pixels[i].begin(), pixels[i].end());
      i += run;
      continue;
    }
    size_t n = 1;
    while (i + n < pixels.size() && n < 128 && pixels[i + n] != pixels[i + n - 1]) ++n;
    if (i + n < pixels.size() && n > 1) --n;  // leave the start of the next run to it
    out.push_back(uint8_t(n - 1));
    for (size_t k = 0; k < n; ++k) out.insert(out.end(), pixels[i + k].begin(), pixels[i + k].end());
    i += n;
  }
  return out;
}

// gdk-pixbuf's reading of a file (the desktop's image loader), through its thumbnailer at the
// picture's own size; false when the thumbnailer is missing or fails.
bool PixbufRgba(const std::string& path, int side, const std::string& png, codectest::Rgba& img) {
  if (!codectest::HaveTool("gdk-pixbuf-thumbnailer")) return false;
  if (!codectest::Run("gdk-pixbuf-thumbnailer -s " + std::to_string(side) + " " + codectest::Quote(path) +
                      " " + codectest::Quote(png)))
    return false;
  return codectest::MagickRgba(png, img);
}

TEST_F(TgaCodec, GreyWithAlphaInEveryOrigin) {
  // The picture upright, 4 x 3, as (grey, alpha); equal neighbours make runs.
  const int width = 4, height = 3;
  const std::vector<std::vector<uint8_t>> upright = {
      {10, 200}, {10, 200}, {250, 30}, {0, 0},     {128, 255}, {1, 0},
      {1, 0},    {1, 0},    {77, 77},  {200, 100}, {200, 100}, {255, 255},
  };
  codectest::Rgba want;
  for (const auto& p : upright) want.px.insert(want.px.end(), {p[0], p[0], p[0], p[1]});
  const bool magick = codectest::HaveTool("convert");
  int pixbufCompared = 0;
  for (uint8_t origin : {0x00, 0x10, 0x20, 0x30}) {
    // The pixels in file order: rows from the bottom unless top to bottom, each row from the
    // right when right to left.
    std::vector<std::vector<uint8_t>> stored;
    for (int i = 0; i < height; ++i) {
      const int y = origin & 0x20 ? i : height - 1 - i;
      for (int j = 0; j < width; ++j)
        stored.push_back(upright[size_t(y * width + (origin & 0x10 ? width - 1 - j : j))]);
    }
    for (bool rle : {false, true}) {
      TgaFile t;
      t.type = rle ? 11 : 3;
      t.bits = 16;
      t.width = width;
      t.height = height;
      t.descriptor = uint8_t(origin | 8);  // 8 attribute (alpha) bits
      if (rle) {
        t.data = RunLength(stored);
      } else {
        for (const auto& p : stored) t.data.insert(t.data.end(), p.begin(), p.end());
      }
      const std::string what = "origin " + std::to_string(origin) + (rle ? " rle" : " raw");
      const std::string path = dir / "ga.tga";
      testutil::WriteFile(path, t.Bytes());
      CImgInf img;
      ASSERT_EQ(Load(path, img), PIRC_OK) << what;
      EXPECT_EQ(img.PalNum(), 0) << what;
      EXPECT_TRUE(img.HasAlpha()) << what;
      EXPECT_EQ(codectest::ModelRgba(img).px, want.px) << what;
#ifdef QUOVEX_HAVE_STB
      // stb_image turns rows by the top-to-bottom bit only.
      if (!(origin & 0x10)) {
        int w, h, n;
        const auto bytes = t.Bytes();
        uint8_t* px = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &n, 4);
        ASSERT_NE(px, nullptr) << what << ": " << stbi_failure_reason();
        EXPECT_EQ(std::vector<uint8_t>(px, px + w * h * 4), want.px) << what << " (stb_image)";
        stbi_image_free(px);
      }
#endif
      codectest::Rgba pixbuf;
      if (magick && PixbufRgba(path, width, dir / "ga.png", pixbuf)) {
        EXPECT_EQ(pixbuf.px, want.px) << what << " (gdk-pixbuf)";
        ++pixbufCompared;
      }
      // Saved back as a direct image with alpha: 32-bit true colour.
      const std::string back = dir / "back.tga";
      ASSERT_EQ(Save(back, img), PIRC_OK) << what;
      const auto saved = testutil::ReadFile(back);
      EXPECT_EQ(saved[2], 2);
      EXPECT_EQ(saved[16], 32);
      CImgInf again;
      ASSERT_EQ(Load(back, again), PIRC_OK);
      EXPECT_EQ(codectest::ModelRgba(again).px, want.px) << what;
    }
  }
  if (codectest::HaveTool("gdk-pixbuf-thumbnailer") && magick) {
    EXPECT_EQ(pixbufCompared, 8);
  }
}

// A grey file of 16 bits whose data is cut short, or whose packets pass the data's end,
// fails as a short file.
TEST_F(TgaCodec, GreyWithAlphaCutShort) {
  for (uint8_t type : {3, 11}) {
    TgaFile t;
    t.type = type;
    t.bits = 16;
    t.width = 3;
    t.data = type == 3 ? std::vector<uint8_t>{1, 2, 3, 4, 5} : std::vector<uint8_t>{0x82, 1};
    CImgInf img;
    EXPECT_EQ(LoadBytes(t.Bytes(), img), QVP_ERR_FILE) << int(type);
  }
}

}  // namespace
