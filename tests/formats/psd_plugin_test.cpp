// The PSD loader: colour modes, depths, extra channels as alpha under "LoadLayerTrnsUse",
// PackBits, damaged documents, the PSD corpus, and documents ImageMagick writes compared with
// ImageMagick's reading of them.
#include "formats/psd_plugin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "codec_test_util.h"
#include "formats/byte_io.h"
#include "formats/host_result.h"
#include "formats/plugin_manager.h"
#include "platform/image_budget.h"
#include "settings/app_profile.h"
#include "settings/profile.h"
#include "support/codec_harness.h"
#include "support/temp_dir.h"

namespace {

// A document put together section by section.
struct PsdFile {
  uint16_t channels = 3;
  uint32_t width = 2, height = 1;
  uint16_t depth = 8, mode = 3;
  std::vector<uint8_t> colourData, resources, layers;
  uint16_t compression = 0;
  std::vector<uint8_t> data;

  static void U32(std::vector<uint8_t>& f, uint32_t v) {
    f.resize(f.size() + 4);
    WriteU32Be(&f[f.size() - 4], v);
  }
  static void U16(std::vector<uint8_t>& f, uint16_t v) {
    f.resize(f.size() + 2);
    WriteU16Be(&f[f.size() - 2], v);
  }
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> f = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0};
    U16(f, channels);
    U32(f, height);
    U32(f, width);
    U16(f, depth);
    U16(f, mode);
    for (const auto* s : {&colourData, &resources, &layers}) {
      U32(f, uint32_t(s->size()));
      f.insert(f.end(), s->begin(), s->end());
    }
    U16(f, compression);
    f.insert(f.end(), data.begin(), data.end());
    return f;
  }
};

// A layer section whose layer count is negative: the merged transparency is the first extra
// channel.
const std::vector<uint8_t> kNegativeLayerCount = {0, 0, 0, 2, 0xFF, 0xFF};

class PsdCodec : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(mng.Scan({&kPsdPlugin}), 1); }
  int Load(const std::string& path, CImgInf& img) { return mng.Load(path, img, false, -1); }
  int LoadBytes(const std::vector<uint8_t>& bytes, CImgInf& img, int layerTrnsUse = 1) {
    return loader.LoadWith(
        [&](QvpProcess* r) {
          return PsdLoadFromBytes(r, bytes.data(), bytes.size(), PsdSettings{layerTrnsUse});
        },
        img);
  }
  CPluginMng mng{""};
  testutil::CodecHarness loader{kPsdPlugin, kPsdLoaderId};
  testutil::TempDir dir;
};

const uint8_t* Cell(const CImgInf& img, int x) { return img.m_aryImg[0].Cell(x, 0); }

TEST_F(PsdCodec, ModesDepthsAndAlphaChannels) {
  // Two pixels wide, one row: channel c of pixel x holds 10 * (c + 1) + x.
  auto rgb = [](int channels, int depth) {
    PsdFile p;
    p.channels = uint16_t(channels);
    p.depth = uint16_t(depth);
    for (int c = 0; c < channels; ++c)
      for (int x = 0; x < 2; ++x) {
        p.data.push_back(uint8_t(10 * (c + 1) + x));
        if (depth == 16) p.data.push_back(0xEE);  // the low byte is not used
      }
    return p;
  };
  struct Case {
    const char* what;
    PsdFile file;
    int layerTrnsUse;
    bool alpha;
    uint8_t pixel1[4];  // the second pixel; alpha only checked with the flag
  } cases[] = {
      {"rgb", rgb(3, 8), 1, false, {11, 21, 31, 0}},
      {"rgb + alpha", rgb(4, 8), 1, true, {11, 21, 31, 41}},
      {"rgb 16 bits", rgb(4, 16), 1, true, {11, 21, 31, 41}},
      {"5 channels, layer transparency first", rgb(5, 8), 1, true, {11, 21, 31, 41}},
  };
  cases[3].file.layers = kNegativeLayerCount;
  for (const auto& c : cases) {
    CImgInf img;
    ASSERT_EQ(LoadBytes(c.file.Bytes(), img, c.layerTrnsUse), QVP_OK) << c.what;
    EXPECT_EQ(img.HasAlpha(), c.alpha) << c.what;
    for (int i = 0; i < (c.alpha ? 4 : 3); ++i) EXPECT_EQ(Cell(img, 1)[i], c.pixel1[i]) << c.what << " " << i;
  }
  // With the setting 0 the channel after the layer transparency is the alpha.
  PsdFile five = rgb(5, 8);
  five.layers = kNegativeLayerCount;
  CImgInf img;
  ASSERT_EQ(LoadBytes(five.Bytes(), img, 0), QVP_OK);
  EXPECT_EQ(Cell(img, 1)[3], 51);
  // Without a negative layer count the setting changes nothing.
  five.layers.clear();
  ASSERT_EQ(LoadBytes(five.Bytes(), img, 0), QVP_OK);
  EXPECT_EQ(Cell(img, 1)[3], 41);

  // Greyscale with an extra channel.
  PsdFile grey;
  grey.mode = 1;
  grey.channels = 2;
  grey.data = {7, 8, 200, 100};
  ASSERT_EQ(LoadBytes(grey.Bytes(), img), QVP_OK);
  EXPECT_TRUE(img.HasAlpha());
  EXPECT_EQ((std::vector<uint8_t>(Cell(img, 1), Cell(img, 1) + 4)), (std::vector<uint8_t>{8, 8, 8, 100}));

  // Indexed: a palette image of 256 entries from the colour table.
  PsdFile indexed;
  indexed.mode = 2;
  indexed.channels = 1;
  indexed.colourData.resize(768);
  for (int i = 0; i < 256; ++i) {
    indexed.colourData[size_t(i)] = uint8_t(i);
    indexed.colourData[size_t(256 + i)] = uint8_t(255 - i);
    indexed.colourData[size_t(512 + i)] = uint8_t(i / 2);
  }
  indexed.data = {3, 200};
  ASSERT_EQ(LoadBytes(indexed.Bytes(), img), QVP_OK);
  ASSERT_EQ(img.PalNum(), 1);
  EXPECT_EQ(img.m_aryImg[0].Cell(1, 0)[0], 200);
  EXPECT_EQ(img.m_aryPal[0].m_pCol[200], (RGBA{200, 55, 100, 255}));

  // Bitmap: a set bit is black, a clear bit white; 10 pixels take two bytes a row.
  PsdFile bitmap;
  bitmap.mode = 0;
  bitmap.depth = 1;
  bitmap.channels = 1;
  bitmap.width = 10;
  bitmap.data = {0xA0, 0x40};
  ASSERT_EQ(LoadBytes(bitmap.Bytes(), img), QVP_OK);
  EXPECT_EQ(img.PalNum(), 0);
  EXPECT_FALSE(img.HasAlpha());
  const std::vector<int> black = {1, 0, 1, 0, 0, 0, 0, 0, 0, 1};
  for (int x = 0; x < 10; ++x) EXPECT_EQ(img.m_aryImg[0].Cell(x, 0)[0], black[size_t(x)] ? 0 : 255) << x;
}

TEST_F(PsdCodec, PackBitsRows) {
  PsdFile p;
  p.mode = 1;
  p.channels = 1;
  p.width = 5;
  p.height = 2;
  p.compression = 1;
  // Row byte counts, then: row 0 a run of 5; row 1 a no-op byte, 2 literals, a run of 3.
  p.data = {0, 2, 0, 6, 0xFC, 9, 0x80, 0x01, 1, 2, 0xFE, 3};
  CImgInf img;
  ASSERT_EQ(LoadBytes(p.Bytes(), img), QVP_OK);
  std::vector<uint8_t> got;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 5; ++x) got.push_back(img.m_aryImg[0].Cell(x, y)[0]);
  EXPECT_EQ(got, (std::vector<uint8_t>{9, 9, 9, 9, 9, 1, 2, 3, 3, 3}));
}

TEST_F(PsdCodec, DamagedAndUnsupportedDocuments) {
  // The decoders' own checks, behind the image budget (which refuses the huge sizes here as
  // too large before them: tests/formats/image_budget_load_test.cpp).
  ScopedMaxImagePixels unlimited(UINT64_MAX);
  PsdFile good;
  good.data = {1, 2, 3, 4, 5, 6};
  auto with = [&](auto change) {
    PsdFile p = good;
    change(p);
    return p.Bytes();
  };
  auto patched = [&](size_t at, std::vector<uint8_t> v) {
    auto f = good.Bytes();
    std::copy(v.begin(), v.end(), f.begin() + long(at));
    return f;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int code;
  } cases[] = {
      {"header cut short", std::vector<uint8_t>{'8', 'B', 'P', 'S', 0, 1}, QVP_ERR_FILE},
      {"version 2", patched(5, {2}), QVP_ERR_PARAM},
      {"no channels", with([](PsdFile& p) { p.channels = 0; }), QVP_ERR_DATA},
      {"width 0", with([](PsdFile& p) { p.width = 0; }), QVP_ERR_DATA},
      {"32 bits", with([](PsdFile& p) { p.depth = 32; }), QVP_ERR_DATA},
      {"cmyk", with([](PsdFile& p) { p.mode = 4, p.channels = 4; }), QVP_ERR_PARAM},
      {"rgb with two channels", with([](PsdFile& p) { p.channels = 2; }), QVP_ERR_DATA},
      {"bitmap at 8 bits", with([](PsdFile& p) { p.mode = 0; }), QVP_ERR_DATA},
      {"rgb at 1 bit", with([](PsdFile& p) { p.depth = 1; }), QVP_ERR_DATA},
      {"indexed table of 767 bytes",
       with([](PsdFile& p) { p.mode = 2, p.channels = 1, p.colourData.assign(767, 0); }), QVP_ERR_DATA},
      {"compression 2", with([](PsdFile& p) { p.compression = 2; }), QVP_ERR_DATA},
      {"colour data longer than the file", patched(26, {0xFF, 0xFF, 0xFF, 0xFF}), QVP_ERR_FILE},
      {"layer section longer than the file", patched(34, {0xFF, 0xFF, 0xFF, 0xF0}), QVP_ERR_FILE},
      {"pixels cut short", with([](PsdFile& p) { p.data.pop_back(); }), QVP_ERR_FILE},
      {"row count table cut short", with([](PsdFile& p) {
         p.compression = 1, p.data = {0, 2};
       }),
       QVP_ERR_FILE},
      {"run past the row's end",
       with([](PsdFile& p) { p.compression = 1, p.data = {0, 2, 0, 2, 0, 2, 0xFD, 7, 0xFF, 7, 0xFF, 7}; }),
       QVP_ERR_DATA},
      {"literal past the row's end", with([](PsdFile& p) {
         p.compression = 1, p.data = {0, 2, 0, 2, 0, 2, 0x02, 1, 2, 3, 0xFF, 7, 0xFF, 7};
       }),
       QVP_ERR_DATA},
      {"huge picture, no data", with([](PsdFile& p) { p.width = p.height = 30000, p.data.clear(); }),
       QVP_ERR_FILE},
  };
  for (const auto& c : cases) {
    CImgInf img;
    EXPECT_EQ(LoadBytes(c.bytes, img), c.code) << c.what;
  }
  // Host codes through the manager; a file without the signature is declined.
  testutil::WriteFile(dir / "cmyk.psd", cases[5].bytes);
  testutil::WriteFile(dir / "v2.psd", cases[1].bytes);
  CImgInf img;
  EXPECT_EQ(Load(dir / "cmyk.psd", img), PIRC_ERROR);
  EXPECT_EQ(Load(dir / "v2.psd", img), PIRC_NOTHANDLED);
}

TEST_F(PsdCodec, LayerSettingFromTheProfile) {
  CAppProfile app("");
  CProfile profile(&app);
  BuiltinHost host{&profile};
  CPluginMng withProfile("");
  ASSERT_EQ(withProfile.Scan({&kPsdPlugin}, &host), 1);
  PsdFile p;
  p.channels = 5;
  p.layers = kNegativeLayerCount;
  for (int c = 0; c < 5; ++c) p.data.insert(p.data.end(), {uint8_t(c * 10), uint8_t(c * 10)});
  testutil::WriteFile(dir / "a.psd", p.Bytes());
  for (int use : {1, 0}) {
    profile.WriteInt(kPsdSection, "LoadLayerTrnsUse", use);
    CImgInf img;
    ASSERT_EQ(withProfile.Load(dir / "a.psd", img, true, -1), PIRC_OK);  // options asked: none shown
    EXPECT_EQ(img.m_aryImg[0].Cell(0, 0)[3], use ? 30 : 40);
  }
  CPlugin* plugin = withProfile.Plugin(0);
  EXPECT_TRUE(plugin->HasOptions(*plugin->Process(0)));
  EXPECT_EQ(plugin->ShowOptions(*plugin->Process(0), withProfile.MainWindow()), PIRC_OK);
}

TEST_F(PsdCodec, CorpusLoadsOrFailsWithAHostCode) {
  const std::string corpora = codectest::Corpora();
  if (corpora.empty()) GTEST_SKIP() << "corpora missing";
  const std::map<std::string, int> expected = {
      {"4x4_8bit_rgb.psd", PIRC_OK},         {"4x4_8bit_rgba.psd", PIRC_OK},
      {"4x4_16bit_rgb.psd", PIRC_OK},        {"4x4_8bit_grayscale.psd", PIRC_OK},
      {"4x4_8bit_index_color.psd", PIRC_OK}, {"4x4_1bit_bitmap.psd", PIRC_OK},
      {"4x4_8bit_cmyk.psd", PIRC_ERROR},     {"4x4_32bit_rgb.psd", PIRC_BROKEN},
      {"4x4_8bit_lab.psd", PIRC_ERROR},
  };
  int files = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(corpora + "/psd")) {
    if (e.path().extension() != ".psd") continue;
    const std::string path = e.path().string();
    CImgInf img;
    const int rc = Load(path, img);
    EXPECT_GE(rc, PIRC_OK) << path;
    EXPECT_LE(rc, PIRC_CANCEL) << path;
    const auto it = expected.find(e.path().filename().string());
    if (it != expected.end()) {
      EXPECT_EQ(rc, it->second) << path;
    }
    ++files;
  }
  EXPECT_GT(files, 20);
}

// ImageMagick's reading of a file at 16 bits; of each sample the high byte, as the loader
// takes it.
bool MagickHighBytes(const std::string& path, codectest::Rgba& img) {
  if (!codectest::MagickSize(path + "[0]", img.width, img.height)) return false;
  std::vector<uint8_t> wide;
  if (!codectest::Run("convert " + codectest::Quote(path + "[0]") + " -depth 16 -endian MSB rgba:-", &wide))
    return false;
  if (wide.size() != size_t(img.width) * size_t(img.height) * 8) return false;
  img.px.resize(wide.size() / 2);
  for (size_t i = 0; i < img.px.size(); ++i) img.px[i] = wide[i * 2];
  return true;
}

TEST_F(PsdCodec, DocumentsImageMagickWritesMatchItsReading) {
  if (!codectest::HaveTool("convert")) GTEST_SKIP() << "ImageMagick missing";
  struct Case {
    const char* what;
    const char* options;
    int depth;
    uint16_t mode;
    // ImageMagick cannot read back the indexed documents it writes (it stumbles over the
    // layer it adds): its reading of the picture it wrote them from is the judge then.
    bool readsItBack;
  } cases[] = {
      {"grey", "-colorspace Gray -type Grayscale", 8, 1, true},
      {"grey", "-colorspace Gray -type Grayscale", 16, 1, true},
      {"indexed", "-colors 37 -type Palette", 8, 2, false},
      {"rgb", "-type TrueColor", 8, 3, true},
      {"rgb", "-type TrueColor", 16, 3, true},
  };
  int compared = 0;
  for (const auto& c : cases) {
    const std::string source = dir / "source.miff";
    const std::string make = std::string("convert -seed 7 -size 45x23 plasma:fractal -blur 0x1 ") +
                             c.options + " -depth " + std::to_string(c.depth) + " " +
                             codectest::Quote(source);
    ASSERT_TRUE(codectest::Run(make)) << make;
    for (const char* compress : {"None", "RLE"}) {
      const std::string path = dir / "im.psd";
      const std::string cmd =
          "convert " + codectest::Quote(source) + " -compress " + compress + " " + codectest::Quote(path);
      ASSERT_TRUE(codectest::Run(cmd)) << cmd;
      const auto bytes = testutil::ReadFile(path);
      ASSERT_GT(bytes.size(), 26u);
      // The document is of the kind the case is about.
      ASSERT_EQ(ReadU16Be(&bytes[24]), c.mode) << c.what;
      ASSERT_EQ(ReadU16Be(&bytes[22]), c.depth) << c.what;
      CImgInf img;
      ASSERT_EQ(Load(path, img), PIRC_OK) << c.what << " " << c.depth << " " << compress;
      codectest::Rgba im;
      ASSERT_TRUE(MagickHighBytes(c.readsItBack ? path : source, im)) << c.what;
      const codectest::Rgba ours = codectest::ModelRgba(img);
      ASSERT_EQ(ours.px.size(), im.px.size());
      size_t diffs = 0;
      for (size_t i = 0; i < ours.px.size(); ++i)
        if ((i % 4 != 3 || img.HasAlpha()) && ours.px[i] != im.px[i]) ++diffs;
      EXPECT_EQ(diffs, 0u) << c.what << " " << c.depth << " " << compress;
      ++compared;
    }
  }
  EXPECT_EQ(compared, 10);
}

}  // namespace
