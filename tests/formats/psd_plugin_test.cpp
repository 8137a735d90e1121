// The PSD loader: colour modes, depths, extra channels as alpha under "LoadLayerTrnsUse",
// PackBits, damaged documents, the PSD corpus, and documents ImageMagick writes compared with
// ImageMagick's reading of them.
#include "formats/psd_plugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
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
  uint16_t version = 1;  // 2: a large document, whose layer section length takes 8 bytes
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
    std::vector<uint8_t> f = {'8', 'B', 'P', 'S', 0, uint8_t(version), 0, 0, 0, 0, 0, 0};
    U16(f, channels);
    U32(f, height);
    U32(f, width);
    U16(f, depth);
    U16(f, mode);
    for (const auto* s : {&colourData, &resources, &layers}) {
      if (s == &layers && version == 2) U32(f, 0);  // the high half of an 8-byte length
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

// A layer section without layer information whose blocks follow the (empty) global mask: a
// block with `key` and `data`, padded to 4 bytes.
std::vector<uint8_t> BlockSection(const char* key, std::vector<uint8_t> data) {
  std::vector<uint8_t> s = {0, 0, 0, 0, 0, 0, 0, 0, '8', 'B', 'I', 'M'};
  for (int i = 0; i < 4; ++i) s.push_back(uint8_t(key[i]));
  PsdFile::U32(s, uint32_t(data.size()));
  data.resize((data.size() + 3) / 4 * 4);
  s.insert(s.end(), data.begin(), data.end());
  return s;
}

// A 32-bit sample: a big-endian IEEE float.
void F32(std::vector<uint8_t>& f, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  PsdFile::U32(f, bits);
}

// The merged colour of `c` over white at alpha `a`, as it is stored.
uint8_t Matted(int c, int a) { return uint8_t((a * c + (255 - a) * 255 + 127) / 255); }

// A document with one layer whose pixels are `colours` (one plane per colour channel) and
// `alpha`, and whose merged image is that layer matted against white: layer count -1, the
// layer record, the layer's raw channels, then the merged channels and the transparency.
PsdFile LayeredDocument(uint16_t mode, uint32_t width, const std::vector<std::vector<uint8_t>>& colours,
                        const std::vector<uint8_t>& alpha) {
  PsdFile p;
  p.mode = mode;
  p.width = width;
  p.height = 1;
  p.channels = uint16_t(colours.size() + 1);
  std::vector<uint8_t> info;
  PsdFile::U16(info, 0xFFFF);                                    // layer count -1
  for (uint32_t v : {0u, 0u, 1u, width}) PsdFile::U32(info, v);  // top, left, bottom, right
  PsdFile::U16(info, uint16_t(colours.size() + 1));
  for (int id = -1; id < int(colours.size()); ++id) {
    PsdFile::U16(info, uint16_t(id));
    PsdFile::U32(info, 2 + width);
  }
  info.insert(info.end(), {'8', 'B', 'I', 'M', 'n', 'o', 'r', 'm', 255, 0, 8, 0});
  const std::vector<uint8_t> extra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 'L', 0, 0};  // no mask, no ranges, name "L"
  PsdFile::U32(info, uint32_t(extra.size()));
  info.insert(info.end(), extra.begin(), extra.end());
  for (int id = -1; id < int(colours.size()); ++id) {
    PsdFile::U16(info, 0);
    const auto& plane = id < 0 ? alpha : colours[size_t(id)];
    info.insert(info.end(), plane.begin(), plane.end());
  }
  if (info.size() % 2) info.push_back(0);
  PsdFile::U32(p.layers, uint32_t(info.size()));
  p.layers.insert(p.layers.end(), info.begin(), info.end());
  PsdFile::U32(p.layers, 0);  // global layer mask
  for (const auto& plane : colours)
    for (uint32_t x = 0; x < width; ++x) p.data.push_back(Matted(plane[x], alpha[x]));
  p.data.insert(p.data.end(), alpha.begin(), alpha.end());
  return p;
}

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
      // The transparency is the fourth channel: the colours, matted against white, are
      // darker than the matte and come out black.
      {"5 channels, layer transparency first", rgb(5, 8), 1, true, {0, 0, 0, 41}},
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
      {"version 3", patched(5, {3}), QVP_ERR_PARAM},
      {"no channels", with([](PsdFile& p) { p.channels = 0; }), QVP_ERR_DATA},
      {"width 0", with([](PsdFile& p) { p.width = 0; }), QVP_ERR_DATA},
      {"24 bits", with([](PsdFile& p) { p.depth = 24; }), QVP_ERR_DATA},
      {"indexed at 32 bits",
       with([](PsdFile& p) { p.mode = 2, p.channels = 1, p.depth = 32, p.colourData.assign(768, 0); }),
       QVP_ERR_DATA},
      {"cmyk", with([](PsdFile& p) { p.mode = 4, p.channels = 4; }), QVP_ERR_PARAM},
      {"rgb with two channels", with([](PsdFile& p) { p.channels = 2; }), QVP_ERR_DATA},
      {"bitmap at 8 bits", with([](PsdFile& p) { p.mode = 0; }), QVP_ERR_DATA},
      {"rgb at 1 bit", with([](PsdFile& p) { p.depth = 1; }), QVP_ERR_DATA},
      {"indexed table of 767 bytes",
       with([](PsdFile& p) { p.mode = 2, p.channels = 1, p.colourData.assign(767, 0); }), QVP_ERR_DATA},
      {"zip", with([](PsdFile& p) { p.compression = 2; }), QVP_ERR_PARAM},
      {"zip with prediction", with([](PsdFile& p) { p.compression = 3; }), QVP_ERR_PARAM},
      {"compression 4", with([](PsdFile& p) { p.compression = 4; }), QVP_ERR_DATA},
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
  // Through the manager, a document of a kind the loader does not read is declined as a
  // format this program does not read, and a damaged one is reported as damaged.
  const std::map<std::string, int> hostCodes = {
      {"version 3", PIRC_NOTHANDLED},           {"cmyk", PIRC_NOTHANDLED},    {"zip", PIRC_NOTHANDLED},
      {"zip with prediction", PIRC_NOTHANDLED}, {"24 bits", PIRC_NOTHANDLED}, {"compression 4", PIRC_BROKEN},
      {"run past the row's end", PIRC_BROKEN},
  };
  for (const auto& c : cases) {
    const auto it = hostCodes.find(c.what);
    if (it == hostCodes.end()) continue;
    testutil::WriteFile(dir / "a.psd", c.bytes);
    CImgInf img;
    EXPECT_EQ(Load(dir / "a.psd", img), it->second) << c.what;
  }
}

TEST_F(PsdCodec, WhiteMatteRemovedWhereTheMergedImageIsTransparent) {
  // Stored colour and transparency of six pixels, and the colour under the matte.
  const std::vector<uint8_t> stored = {255, 30, 191, 241, 100, 255};
  const std::vector<uint8_t> trns = {0, 255, 128, 64, 100, 1};
  const std::vector<uint8_t> unmatted = {255, 30, 128, 199, 0, 255};
  auto document = [&](uint16_t mode, uint16_t depth, std::vector<uint8_t> layers) {
    PsdFile p;
    p.mode = mode;
    p.depth = depth;
    p.channels = mode == 3 ? 4 : 2;
    p.width = uint32_t(stored.size());
    p.layers = std::move(layers);
    for (uint16_t c = 0; c + 1 < p.channels; ++c)
      for (uint8_t v : stored) p.data.insert(p.data.end(), depth == 16 ? 2 : 1, v);  // 16 bits: v * 257
    for (uint8_t v : trns) p.data.insert(p.data.end(), depth == 16 ? 2 : 1, v);
    return p;
  };
  const std::vector<uint8_t> negativeCount16 = BlockSection("Lr16", {0xFF, 0xFF});
  struct Case {
    const char* what;
    PsdFile file;
    bool removed;
  } cases[] = {
      {"rgb, negative layer count", document(3, 8, kNegativeLayerCount), true},
      {"grey, negative layer count", document(1, 8, kNegativeLayerCount), true},
      {"rgb, merged transparency block", document(3, 8, BlockSection("Mtrn", {})), true},
      {"rgb 16 bits, negative count in the 16-bit layer block", document(3, 16, negativeCount16), true},
      {"grey 16 bits, merged transparency block", document(1, 16, BlockSection("Mt16", {})), true},
      {"rgb, no layers", document(3, 8, {}), false},
      {"rgb, positive layer count", document(3, 8, {0, 0, 0, 2, 0, 1}), false},
      {"rgb, other blocks only", document(3, 8, BlockSection("Patt", {})), false},
  };
  for (const auto& c : cases) {
    CImgInf img;
    ASSERT_EQ(LoadBytes(c.file.Bytes(), img), QVP_OK) << c.what;
    ASSERT_TRUE(img.HasAlpha()) << c.what;
    for (int x = 0; x < int(stored.size()); ++x) {
      const uint8_t* cell = img.m_aryImg[0].Cell(x, 0);
      const uint8_t want = c.removed ? unmatted[size_t(x)] : stored[size_t(x)];
      EXPECT_EQ((std::vector<int>{cell[0], cell[1], cell[2], cell[3]}),
                (std::vector<int>{want, want, want, trns[size_t(x)]}))
          << c.what << " pixel " << x;
    }
  }

  // With "LoadLayerTrnsUse" 0 the alpha is the next channel, and the matte is still taken
  // off with the transparency.
  PsdFile five = document(3, 8, kNegativeLayerCount);
  five.channels = 5;
  five.data.insert(five.data.end(), stored.size(), 77);
  CImgInf img;
  ASSERT_EQ(LoadBytes(five.Bytes(), img, 0), QVP_OK);
  EXPECT_EQ(img.m_aryImg[0].Cell(2, 0)[0], 128);
  EXPECT_EQ(img.m_aryImg[0].Cell(2, 0)[3], 77);
}

TEST_F(PsdCodec, FloatingPointSamples) {
  // Linear light, clamped to 0..1, encoded with the sRGB curve; alpha is not encoded.
  const std::vector<float> samples = {0.0f, 0.25f, 1.0f, 2.0f, -1.0f, std::nanf(""), 0.002f, 0.8f};
  const std::vector<int> colour = {0, 137, 255, 255, 0, 0, 7, 231};
  const std::vector<int> alpha = {0, 64, 255, 255, 0, 0, 1, 204};
  for (uint16_t mode : {uint16_t(1), uint16_t(3)}) {
    for (uint16_t compression : {uint16_t(0), uint16_t(1)}) {
      PsdFile p;
      p.mode = mode;
      p.depth = 32;
      p.channels = mode == 3 ? 4 : 2;
      p.width = uint32_t(samples.size());
      p.compression = compression;
      std::vector<uint8_t> row;
      for (float v : samples) F32(row, v);
      if (compression == 1) {
        // Each row as literal packets of up to 128 bytes.
        std::vector<uint8_t> packed;
        for (size_t i = 0; i < row.size(); i += 128) {
          const size_t n = std::min<size_t>(128, row.size() - i);
          packed.push_back(uint8_t(n - 1));
          packed.insert(packed.end(), row.begin() + long(i), row.begin() + long(i + n));
        }
        for (uint16_t c = 0; c < p.channels; ++c) PsdFile::U16(p.data, uint16_t(packed.size()));
        row = packed;
      }
      for (uint16_t c = 0; c < p.channels; ++c) p.data.insert(p.data.end(), row.begin(), row.end());
      CImgInf img;
      ASSERT_EQ(LoadBytes(p.Bytes(), img), QVP_OK) << mode << " " << compression;
      ASSERT_TRUE(img.HasAlpha());
      for (int x = 0; x < int(samples.size()); ++x) {
        const uint8_t* cell = img.m_aryImg[0].Cell(x, 0);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(cell[i], colour[size_t(x)]) << mode << " pixel " << x;
        EXPECT_EQ(cell[3], alpha[size_t(x)]) << mode << " pixel " << x;
      }
    }
  }

  // A transparent 32-bit document is matted in linear light: 0.25 at half transparency is
  // stored as 0.625 and comes back as 0.25.
  PsdFile t;
  t.mode = 3;
  t.depth = 32;
  t.channels = 4;
  t.width = 1;
  t.layers = BlockSection("Mt32", {});
  for (float v : {0.625f, 0.625f, 1.0f, 0.5f}) F32(t.data, v);
  CImgInf img;
  ASSERT_EQ(LoadBytes(t.Bytes(), img), QVP_OK);
  const uint8_t* cell = img.m_aryImg[0].Cell(0, 0);
  EXPECT_EQ((std::vector<int>{cell[0], cell[1], cell[2], cell[3]}), (std::vector<int>{137, 137, 255, 128}));
}

TEST_F(PsdCodec, LargeDocumentsDifferOnlyInTheirLengthFields) {
  // The same transparent picture as a document and as a large document: the layer section's
  // length and its layer information length take 8 bytes, and PackBits row sizes 4.
  auto make = [](uint16_t version) {
    PsdFile p;
    p.version = version;
    p.mode = 3;
    p.channels = 4;
    p.width = 3;
    p.height = 2;
    p.compression = 1;
    p.layers = version == 2 ? std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 2, 0xFF, 0xFF} : kNegativeLayerCount;
    for (int i = 0; i < 8; ++i) {  // row sizes: 4 channels x 2 rows, each 2 bytes of data
      if (version == 2) PsdFile::U16(p.data, 0);
      PsdFile::U16(p.data, 2);
    }
    for (uint8_t v : {200, 191, 150, 100, 255, 128, 128, 64})  // each row: a run of 3
      p.data.insert(p.data.end(), {0xFE, v});
    return p;
  };
  CImgInf small, large;
  ASSERT_EQ(LoadBytes(make(1).Bytes(), small), QVP_OK);
  ASSERT_EQ(LoadBytes(make(2).Bytes(), large), QVP_OK);
  EXPECT_EQ(codectest::ModelRgba(small).px, codectest::ModelRgba(large).px);
  // Row 0: colour (200, 150, 255) at transparency 128 is unmatted.
  EXPECT_EQ(large.m_aryImg[0].Cell(0, 0)[0], 145);
  EXPECT_EQ(large.m_aryImg[0].Cell(0, 0)[3], 128);
  // The manager takes a large document too.
  testutil::WriteFile(dir / "big.psb", make(2).Bytes());
  CImgInf viaManager;
  ASSERT_EQ(Load(dir / "big.psb", viaManager), PIRC_OK);
  EXPECT_EQ(codectest::ModelRgba(viaManager).px, codectest::ModelRgba(large).px);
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
      {"4x4_8bit_rgb.psd", PIRC_OK},
      {"4x4_8bit_rgba.psd", PIRC_OK},
      {"4x4_16bit_rgb.psd", PIRC_OK},
      {"4x4_8bit_grayscale.psd", PIRC_OK},
      {"4x4_8bit_index_color.psd", PIRC_OK},
      {"4x4_1bit_bitmap.psd", PIRC_OK},
      {"4x4_32bit_rgb.psd", PIRC_OK},
      {"4x4_32bit_grayscale.psd", PIRC_OK},
      {"transparentbg.psd", PIRC_OK},
      {"gray0.psd", PIRC_OK},
      {"4x4_8bit_cmyk.psd", PIRC_NOTHANDLED},
      {"4x4_16bit_cmyk.psd", PIRC_NOTHANDLED},
      {"4x4_8bit_lab.psd", PIRC_NOTHANDLED},
      {"4x4_8bit_duotone.psd", PIRC_NOTHANDLED},
      {"4x4_16bit_multichannel.psd", PIRC_NOTHANDLED},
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

// ImageMagick's reading of a document at 16 bits, rounded to 8. With `linear` the samples are
// taken as linear light and encoded to sRGB (ImageMagick keeps the floating-point samples of
// a 32-bit document as they are).
bool MagickRounded(const std::string& file, codectest::Rgba& img, bool linear) {
  if (!codectest::MagickSize(file, img.width, img.height)) return false;
  std::vector<uint8_t> wide;
  const std::string encode = linear ? " -set colorspace RGB -colorspace sRGB" : "";
  if (!codectest::Run("convert " + codectest::Quote(file) + encode + " -depth 16 -endian MSB rgba:-", &wide))
    return false;
  if (wide.size() != size_t(img.width) * size_t(img.height) * 8) return false;
  img.px.resize(wide.size() / 2);
  for (size_t i = 0; i < img.px.size(); ++i)
    img.px[i] = uint8_t((ReadU16Be(&wide[i * 2]) * 255u + 32767) / 65535);
  return true;
}

// Samples that differ between two pictures of the same size (alpha only where `alpha`).
size_t Differences(const codectest::Rgba& a, const codectest::Rgba& b, bool alpha, int tolerance = 0) {
  if (a.px.size() != b.px.size()) return SIZE_MAX;
  size_t n = 0;
  for (size_t i = 0; i < a.px.size(); ++i)
    if ((i % 4 != 3 || alpha) && std::abs(int(a.px[i]) - int(b.px[i])) > tolerance) ++n;
  return n;
}

TEST_F(PsdCodec, TransparentDocumentMatchesImageMagick) {
  if (!codectest::HaveTool("convert")) GTEST_SKIP() << "ImageMagick missing";
  // A layer of varied colours at every kind of transparency, over the white matte.
  const uint32_t width = 64;
  std::vector<std::vector<uint8_t>> colours(3, std::vector<uint8_t>(width));
  std::vector<uint8_t> alpha(width);
  for (uint32_t x = 0; x < width; ++x) {
    colours[0][x] = uint8_t(x * 37 + 11);
    colours[1][x] = uint8_t(255 - x * 13);
    colours[2][x] = uint8_t(x * 91);
    alpha[x] = uint8_t(x == 0 ? 0 : x == 1 ? 255 : x * 4);
  }
  const std::string path = dir / "layer.psd";
  testutil::WriteFile(path, LayeredDocument(3, width, colours, alpha).Bytes());
  CImgInf img;
  ASSERT_EQ(Load(path, img), PIRC_OK);
  codectest::Rgba im;
  ASSERT_TRUE(MagickRounded(path + "[0]", im, false));
  // ImageMagick divides at 16 bits in floating point, which puts an exact half (127.5) just
  // below it: those samples differ by one.
  EXPECT_EQ(Differences(codectest::ModelRgba(img), im, true, 1), 0u);
  EXPECT_LT(Differences(codectest::ModelRgba(img), im, true), 16u);
  // Where the layer is mostly opaque the colours are the layer's own within rounding.
  const codectest::Rgba ours = codectest::ModelRgba(img);
  for (uint32_t x = 0; x < width; ++x) {
    if (alpha[x] < 128) continue;
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(ours.px[x * 4 + c], colours[size_t(c)][x], 1) << x;
  }
}

TEST_F(PsdCodec, FloatingPointDocumentsMatchImageMagick) {
  if (!codectest::HaveTool("convert")) GTEST_SKIP() << "ImageMagick missing";
  // Every channel a ramp from below 0 to above 1.
  PsdFile p;
  p.depth = 32;
  p.channels = 3;
  p.width = 97;
  for (int c = 0; c < 3; ++c)
    for (uint32_t x = 0; x < p.width; ++x) F32(p.data, -0.1f + float((x * (c + 1)) % p.width) * 0.0125f);
  const std::string path = dir / "float.psd";
  testutil::WriteFile(path, p.Bytes());
  std::vector<std::string> files = {path};
  const std::string corpora = codectest::Corpora();
  if (!corpora.empty())
    for (const char* f : {"/psd/colormodes/4x4_32bit_rgb.psd", "/psd/colormodes/4x4_32bit_grayscale.psd",
                          "/psd/transparentbg.psd"})
      files.push_back(corpora + f);
  for (const auto& file : files) {
    CImgInf img;
    ASSERT_EQ(Load(file, img), PIRC_OK) << file;
    codectest::Rgba im;
    ASSERT_TRUE(MagickRounded(file + "[0]", im, true)) << file;
    EXPECT_EQ(Differences(codectest::ModelRgba(img), im, img.HasAlpha()), 0u) << file;
  }
}

TEST_F(PsdCodec, GreyMatteRemovedAsTheLayerShows) {
  // A greyscale document with one layer over transparency: without the matte the merged
  // image is the layer as ImageMagick reads it, within the rounding of the stored merged
  // samples, where the layer is mostly opaque.
  const std::string corpora = codectest::Corpora();
  if (corpora.empty()) GTEST_SKIP() << "corpora missing";
  if (!codectest::HaveTool("convert")) GTEST_SKIP() << "ImageMagick missing";
  const std::string file = corpora + "/psd/gray0.psd";
  CImgInf img;
  ASSERT_EQ(Load(file, img), PIRC_OK);
  ASSERT_TRUE(img.HasAlpha());
  const codectest::Rgba ours = codectest::ModelRgba(img);
  // The layer placed where it lies in the document.
  codectest::Rgba layer;
  ASSERT_TRUE(codectest::Run("convert " + codectest::Quote(file + "[1]") + " -repage " +
                                 std::to_string(ours.width) + "x" + std::to_string(ours.height) +
                                 " -background none -flatten -depth 8 rgba:-",
                             &layer.px));
  ASSERT_EQ(layer.px.size(), ours.px.size());
  size_t compared = 0, off = 0;
  for (size_t i = 0; i < ours.px.size(); i += 4) {
    if (ours.px[i + 3] < 128 || ours.px[i + 3] == 255) continue;
    ++compared;
    if (std::abs(int(ours.px[i]) - int(layer.px[i])) > 2) ++off;
  }
  EXPECT_GT(compared, 1000u);
  EXPECT_EQ(off, 0u);
}

}  // namespace
