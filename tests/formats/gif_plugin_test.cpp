// The GIF codec: the encoder's exact bytes, the saver's options, the loader's handling of
// interlace, transparency, animations, full code tables, surplus data, images off the
// logical screen and damaged data, and agreement with ImageMagick,
// gifsicle and the GIF conformance suite.
#include "formats/gif_plugin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "codec_test_util.h"
#include "formats/gif_lzw.h"
#include "formats/host_result.h"
#include "formats/plugin_manager.h"
#include "support/image_builders.h"
#include "support/temp_dir.h"

#ifdef QUOVEX_HAVE_STB
#include <stb/stb_image.h>
#endif

namespace {

using codectest::Record;

class GifCodec : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(mng.Scan({&kGifPlugin}), 1); }
  int Save(const std::string& path, const CImgInf& img) { return mng.Save(path, img, false, 1, 0, 0); }
  int Load(const std::string& path, CImgInf& img) { return mng.Load(path, img, false, -1); }
  // Saves through the codec with explicit settings.
  int SaveWith(const std::string& path, const CImgInf& img, const GifSettings& s) {
    Record r(kGifSaverId, QVP_KIND_SAVE, &img);
    return GifSave(&r.rec, path.c_str(), s);
  }
  // Loads `bytes` and, where ImageMagick is installed, compares every pixel with its reading.
  void ExpectLoadsLikeMagick(const std::string& path, const std::vector<uint8_t>& bytes, int w, int h,
                             const char* what);
  CPluginMng mng{""};
  testutil::TempDir dir;
};

// Entries of the table the saver writes for a palette of n colours.
int BitsToEntries(int n) {
  int e = 2;
  while (e < n) e *= 2;
  return e;
}

CImgInf OnePixel(int colours, uint8_t index) {
  CImgInf img = testutil::PaletteImage(1, 1, colours);
  img.m_aryImg[0].m_pData[0] = index;
  return img;
}

// Packs codes of the given widths least significant bits first into sub-blocks.
std::vector<uint8_t> PackCodes(const std::vector<std::pair<int, int>>& codes) {
  std::vector<uint8_t> bytes;
  uint32_t acc = 0;
  int n = 0;
  for (auto [code, width] : codes) {
    acc |= uint32_t(code) << n;
    n += width;
    while (n >= 8) {
      bytes.push_back(uint8_t(acc));
      acc >>= 8;
      n -= 8;
    }
  }
  if (n > 0) bytes.push_back(uint8_t(acc));
  bytes.insert(bytes.begin(), uint8_t(bytes.size()));
  bytes.push_back(0);
  return bytes;
}

// A GIF89a file of w x h with a two-entry table and the given image data.
std::vector<uint8_t> GifFile(int w, int h, int minCodeSize, const std::vector<uint8_t>& data,
                             uint8_t packed = 0) {
  std::vector<uint8_t> f = {
      'G',  'I', 'F', '8', '9',        'a', uint8_t(w), 0,  uint8_t(h), 0,
      0x80, 0,   0,   10,  20,         30,  40,         50, 60,         0x2C,
      0,    0,   0,   0,   uint8_t(w), 0,   uint8_t(h), 0,  packed,     uint8_t(minCodeSize)};
  f.insert(f.end(), data.begin(), data.end());
  f.push_back(0x3B);
  return f;
}

TEST_F(GifCodec, EncoderGoldenBytes) {
  struct Case {
    const char* what;
    std::vector<uint8_t> pixels;
    int width, minCodeSize;
    std::vector<uint8_t> bytes;
  } cases[] = {
      // clear, the pixel, end: 4 | 1 << 3 | 5 << 6 in 3-bit codes.
      {"1x1", {1}, 1, 2, {0x02, 0x4C, 0x01}},
      // clear, 0, code 6 ("00"), 0, end; the end code is the first of 4 bits.
      {"run of four", {0, 0, 0, 0}, 2, 2, {0x02, 0x84, 0x51}},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> out;
    ASSERT_TRUE(GifLzwEncode(c.pixels.data(), c.width, int(c.pixels.size()) / c.width, c.minCodeSize, out));
    EXPECT_EQ(out, c.bytes) << c.what;
  }
}

TEST_F(GifCodec, OnePixelFileBytes) {
  ASSERT_EQ(Save(dir / "one.gif", OnePixel(2, 1)), PIRC_OK);
  const auto bank = testutil::Bank(2);
  const std::vector<uint8_t> want = {'G',
                                     'I',
                                     'F',
                                     '8',
                                     '9',
                                     'a',
                                     1,
                                     0,
                                     1,
                                     0,
                                     0x80,
                                     0,
                                     0,  // screen, table of 2 entries
                                     bank.m_pCol[0].r,
                                     bank.m_pCol[0].g,
                                     bank.m_pCol[0].b,
                                     bank.m_pCol[1].r,
                                     bank.m_pCol[1].g,
                                     bank.m_pCol[1].b,
                                     0x21,
                                     0xF9,
                                     0x04,
                                     0,
                                     0,
                                     0,
                                     0,
                                     0,  // graphic control: no transparency
                                     0x2C,
                                     0,
                                     0,
                                     0,
                                     0,
                                     1,
                                     0,
                                     1,
                                     0,
                                     0,  // descriptor
                                     2,
                                     0x02,
                                     0x4C,
                                     0x01,
                                     0x00,
                                     0x3B};
  EXPECT_EQ(testutil::ReadFile(dir / "one.gif"), want);
}

TEST_F(GifCodec, TableSizeAndCodeSizeFromEntryCount) {
  struct Case {
    int colours;
    uint8_t packed;
    int tableEntries;
    uint8_t codeSize;
  } cases[] = {{2, 0x80, 2, 2}, {3, 0x91, 4, 2}, {16, 0xB3, 16, 4}, {17, 0xC4, 32, 5}, {256, 0xF7, 256, 8}};
  for (const auto& c : cases) {
    ASSERT_EQ(Save(dir / "t.gif", testutil::PaletteImage(5, 3, c.colours)), PIRC_OK);
    const auto f = testutil::ReadFile(dir / "t.gif");
    EXPECT_EQ(f[10], c.packed) << c.colours;
    const size_t gce = 13 + size_t(c.tableEntries) * 3;
    ASSERT_GT(f.size(), gce + 18);
    EXPECT_EQ(f[gce], 0x21);
    EXPECT_EQ(f[gce + 8 + 10], c.codeSize) << c.colours;
    // Entries past the bank's count are zero.
    if (c.colours == 3) {
      EXPECT_EQ(f[13 + 9], 0);
    }
  }
}

TEST_F(GifCodec, VersionInterlaceAndTransparencySettings) {
  CImgInf img = testutil::PaletteImage(4, 4, 12);
  img.m_aryPal[0].m_pCol[5].a = 0;
  img.m_aryPal[0].m_pCol[9].a = 0;
  struct Case {
    GifSettings s;
    bool alpha;
    const char* version;
    uint8_t gcePacked, transIndex, imagePacked;
  } cases[] = {
      {{0, 1, 1, 0}, true, "GIF87a", 0, 0, 0x00},  // 87a writes neither interlace nor transparency
      {{1, 1, 0, 0}, true, "GIF89a", 0, 0, 0x40},
      {{1, 0, 1, 0}, false, "GIF89a", 1, 0, 0x00},  // mode 0: index 0
      {{1, 0, 1, 1}, true, "GIF89a", 1, 5, 0x00},   // mode 1: the smallest index of alpha 0
      {{1, 0, 1, 1}, false, "GIF89a", 0, 0, 0x00},  // mode 1 without alpha: none
      {{7, 5, 9, -3}, true, "GIF89a", 1, 0, 0x40},  // out-of-range values are clamped
  };
  for (const auto& c : cases) {
    img.SetAlphaFlag(c.alpha);
    ASSERT_EQ(SaveWith(dir / "s.gif", img, c.s), QVP_OK);
    const auto f = testutil::ReadFile(dir / "s.gif");
    EXPECT_EQ(std::string(f.begin(), f.begin() + 6), c.version);
    size_t pos = 13 + 16 * 3;
    if (c.version[4] == '9') {
      ASSERT_EQ(f[pos], 0x21);
      EXPECT_EQ(f[pos + 3], c.gcePacked) << c.s.transMode;
      EXPECT_EQ(f[pos + 6], c.transIndex);
      pos += 8;
    }
    ASSERT_EQ(f[pos], 0x2C);
    EXPECT_EQ(f[pos + 9], c.imagePacked);
    EXPECT_EQ(f[f.size() - 2], 0x00);
    EXPECT_EQ(f.back(), 0x3B);
  }
}

TEST_F(GifCodec, RoundTripThroughOurLoader) {
  for (bool interlace : {false, true}) {
    for (auto [w, h, colours] : {std::tuple{1, 1, 2}, {13, 11, 3}, {300, 200, 256}, {64, 9, 17}}) {
      CImgInf img = testutil::PaletteImage(w, h, colours);
      for (int i = 0; i < colours; ++i) img.m_aryPal[0].m_pCol[i].a = 255;
      ASSERT_EQ(SaveWith(dir / "r.gif", img, GifSettings{1, interlace, 0, 0}), QVP_OK);
      CImgInf back;
      ASSERT_EQ(Load(dir / "r.gif", back), PIRC_OK);
      EXPECT_EQ(back.GetCaps() & 0x12, 0x02u);
      ASSERT_EQ(back.m_aryPal[0].m_nColNum, BitsToEntries(colours));
      EXPECT_EQ(testutil::Bytes(back.m_aryImg[0]), testutil::Bytes(img.m_aryImg[0])) << w << "x" << h;
      for (int i = 0; i < colours; ++i) EXPECT_EQ(back.m_aryPal[0].m_pCol[i], img.m_aryPal[0].m_pCol[i]);
    }
  }
}

TEST_F(GifCodec, TransparentEntryLoadsAsAlpha) {
  CImgInf img = testutil::PaletteImage(6, 6, 4, 1, 1, true);
  img.m_aryPal[0].m_pCol[2].a = 0;
  ASSERT_EQ(SaveWith(dir / "t.gif", img, GifSettings{1, 0, 1, 1}), QVP_OK);
  CImgInf back;
  ASSERT_EQ(Load(dir / "t.gif", back), PIRC_OK);
  EXPECT_TRUE(back.HasAlpha());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(back.m_aryPal[0].m_pCol[i].a, i == 2 ? 0 : 255) << i;
}

TEST_F(GifCodec, RefusesWhatTheFormatCannotHold) {
  // An index at or above the table size would be written into a corrupt file.
  CImgInf wide = testutil::PaletteImage(4, 4, 3);
  wide.m_aryImg[0].m_pData[6] = 7;
  EXPECT_EQ(SaveWith(dir / "i.gif", wide, GifSettings{1, 0, 0, 0}), QVP_ERR_PARAM);
  // Sizes above 65535 do not fit the 16-bit fields.
  CImgInf tall = testutil::PaletteImage(1, 70000, 2);
  EXPECT_EQ(SaveWith(dir / "w.gif", tall, GifSettings{1, 0, 0, 0}), QVP_ERR_PARAM);
  EXPECT_EQ(Save(dir / "d.gif", testutil::DirectImage(4, 4)),
            PIRC_NOTHANDLED);  // not a palette saver's image
}

TEST_F(GifCodec, DamagedFiles) {
  const auto good = GifFile(2, 2, 2, PackCodes({{4, 3}, {0, 3}, {1, 3}, {0, 3}, {1, 4}, {5, 4}}));
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int code;
  } cases[] = {
      {"good", good, PIRC_OK},
      {"code size 12", GifFile(2, 2, 12, PackCodes({{4096, 13}})), PIRC_BROKEN},
      {"code size 1", GifFile(2, 2, 1, PackCodes({{2, 2}})), PIRC_BROKEN},
      // 7 refers past the table, then defines entry 7 as its own prefix: a cycle.
      {"self-referring table", GifFile(8, 8, 2, PackCodes({{4, 3}, {0, 3}, {7, 3}, {7, 3}, {7, 4}, {5, 4}})),
       PIRC_BROKEN},
      // Pixels past the last row are not part of the image.
      {"more pixels than the picture", GifFile(1, 1, 2, PackCodes({{4, 3}, {0, 3}, {1, 3}, {5, 3}})),
       PIRC_OK},
      {"data cut short", std::vector<uint8_t>(good.begin(), good.end() - 4), PIRC_BROKEN},
      {"header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 11), PIRC_FILE},
      {"table cut short", std::vector<uint8_t>(good.begin(), good.begin() + 16), PIRC_FILE},
      {"no image", {'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0, 0, 0, 0x3B}, PIRC_ERROR},
      {"end inside the blocks", {'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0, 0, 0, 0x21, 0xF9}, PIRC_FILE},
      {"not a GIF", {'G', 'I', 'F', '7', '9', 'a', 2, 0, 2, 0, 0, 0, 0, 0x3B}, PIRC_NOTHANDLED},
  };
  for (const auto& c : cases) {
    testutil::WriteFile(dir / "x.gif", c.bytes);
    CImgInf img;
    EXPECT_EQ(Load(dir / "x.gif", img), c.code) << c.what;
  }
}

// Writes LZW codes with the widths a decoder reads them at: the width grows when the next free
// code reaches the current limit, and stays at 12 bits once the table is full.
class CodeWriter {
 public:
  explicit CodeWriter(int minCodeSize) : m_min(minCodeSize) { Reset(); }
  void Put(int code) {
    m_codes.push_back({code, m_width});
    const int clear = 1 << m_min;
    if (code == clear) {
      Reset();
    } else if (code != clear + 1) {
      if (m_haveOld && m_next < 4096 && ++m_next == (1 << m_width) && m_width < 12) ++m_width;
      m_haveOld = true;
    }
  }
  int Next() const { return m_next; }
  // The codes as data sub-blocks of at most 255 bytes and the terminating empty block.
  std::vector<uint8_t> Blocks() const {
    std::vector<uint8_t> bytes;
    uint32_t acc = 0;
    int n = 0;
    for (auto [code, width] : m_codes) {
      acc |= uint32_t(code) << n;
      n += width;
      for (; n >= 8; n -= 8, acc >>= 8) bytes.push_back(uint8_t(acc));
    }
    if (n > 0) bytes.push_back(uint8_t(acc));
    std::vector<uint8_t> out;
    for (size_t at = 0; at < bytes.size(); at += 255) {
      const size_t len = std::min<size_t>(255, bytes.size() - at);
      out.push_back(uint8_t(len));
      out.insert(out.end(), bytes.begin() + long(at), bytes.begin() + long(at + len));
    }
    out.push_back(0);
    return out;
  }

 private:
  void Reset() {
    m_width = m_min + 1;
    m_next = (1 << m_min) + 2;
    m_haveOld = false;
  }
  int m_min, m_width = 0, m_next = 0;
  bool m_haveOld = false;
  std::vector<std::pair<int, int>> m_codes;
};

// A GIF87a file with a screen of sw x sh, a four-colour global table, and one image of w x h
// at (left, top) holding `data` with code size 2.
std::vector<uint8_t> ScreenFile(int sw, int sh, int left, int top, int w, int h,
                                const std::vector<uint8_t>& data, uint8_t packed = 0) {
  std::vector<uint8_t> f = {'G',         'I',
                            'F',         '8',
                            '7',         'a',
                            uint8_t(sw), uint8_t(sw >> 8),
                            uint8_t(sh), uint8_t(sh >> 8),
                            0x81,        0,
                            0,           200,
                            0,           0,
                            0,           150,
                            0,           0,
                            0,           100,
                            250,         250,
                            250};
  f.insert(f.end(), {0x2C, uint8_t(left), uint8_t(left >> 8), uint8_t(top), uint8_t(top >> 8), uint8_t(w),
                     uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), packed, 2});
  f.insert(f.end(), data.begin(), data.end());
  f.push_back(0x3B);
  return f;
}

void GifCodec::ExpectLoadsLikeMagick(const std::string& path, const std::vector<uint8_t>& bytes, int w, int h,
                                     const char* what) {
  testutil::WriteFile(path, bytes);
  CImgInf img;
  ASSERT_EQ(Load(path, img), PIRC_OK) << what;
  const auto ours = codectest::ModelRgba(img);
  EXPECT_EQ(ours.width, w) << what;
  EXPECT_EQ(ours.height, h) << what;
  if (!codectest::HaveTool("convert")) return;
  codectest::Rgba theirs;
  ASSERT_TRUE(codectest::MagickRgba(path, theirs, "+repage")) << what;
  ASSERT_EQ(theirs.width, ours.width) << what;
  ASSERT_EQ(theirs.height, ours.height) << what;
  for (size_t i = 0; i < ours.px.size(); i += 4)
    ASSERT_EQ(std::memcmp(&ours.px[i], &theirs.px[i], 3), 0) << what << " pixel " << i / 4;
}

TEST_F(GifCodec, FullTableWithoutAClearGoesOnWithTwelveBitCodes) {
  // Literal codes fill the table (each one after the first adds an entry); then, without a
  // clear, literals and entries from all over the full table, at 12 bits, and the end code.
  CodeWriter w(2);
  w.Put(4);
  int pixels = 0;
  for (int i = 0; w.Next() < 4096; ++i, ++pixels) w.Put((i * 7 / 3) % 4);
  for (int code : {3, 100, 0, 2000, 4095, 6, 2}) {
    w.Put(code);
    pixels += code < 4 ? 1 : 2;  // each entry holds two literals
  }
  ASSERT_EQ(w.Next(), 4096);
  w.Put(5);
  ASSERT_EQ(pixels, 4102);  // 14 x 293
  ExpectLoadsLikeMagick(dir / "full.gif", ScreenFile(14, 293, 0, 0, 14, 293, w.Blocks()), 14, 293,
                        "deferred clear");
  // A clear at 12 bits after the full table starts a fresh table at 3 bits.
  CodeWriter c(2);
  c.Put(4);
  int count = 0;
  for (int i = 0; c.Next() < 4096; ++i, ++count) c.Put((i * 5 / 2) % 4);
  c.Put(4);
  for (int code : {1, 2, 6, 3}) c.Put(code);  // 6 is the fresh table's "1 2"
  c.Put(5);
  count += 5;
  ASSERT_EQ(count, 64 * 64);
  ExpectLoadsLikeMagick(dir / "clear.gif", ScreenFile(64, 64, 0, 0, 64, 64, c.Blocks()), 64, 64,
                        "clear after a full table");
}

TEST_F(GifCodec, PixelsAfterTheLastRowAreIgnored) {
  // Nine literal pixels for an image of 3 x 2, plainly and interlaced; and a stream that runs
  // on through a whole second table's worth of codes.
  CodeWriter nine(2);
  nine.Put(4);
  for (int v : {0, 1, 2, 3, 2, 1, 0, 3, 3}) nine.Put(v);
  nine.Put(5);
  ExpectLoadsLikeMagick(dir / "s.gif", ScreenFile(3, 2, 0, 0, 3, 2, nine.Blocks()), 3, 2, "surplus");
  ExpectLoadsLikeMagick(dir / "i.gif", ScreenFile(3, 2, 0, 0, 3, 2, nine.Blocks(), 0x40), 3, 2,
                        "surplus interlaced");
  CodeWriter many(2);
  many.Put(4);
  for (int i = 0; i < 9000; ++i) many.Put(i % 4 == 3 ? 1 : i % 3);
  many.Put(5);
  ExpectLoadsLikeMagick(dir / "m.gif", ScreenFile(5, 5, 0, 0, 5, 5, many.Blocks()), 5, 5, "long surplus");
  // With no end code the data ends at the empty block, which also ends the image.
  CImgInf img;
  CodeWriter open(2);
  for (int code : {4, 0, 1, 2, 3}) open.Put(code);
  testutil::WriteFile(dir / "d.gif", ScreenFile(2, 2, 0, 0, 2, 2, open.Blocks()));
  ASSERT_EQ(Load(dir / "d.gif", img), PIRC_OK);
  EXPECT_EQ(img.m_aryImg[0].m_pData[6], 3);
}

TEST_F(GifCodec, ImagesNotInsideTheScreenLoadAtTheirOwnSize) {
  CodeWriter w(2);
  w.Put(4);
  for (int i = 0; i < 42; ++i) w.Put((i / 5 + i) % 4);
  w.Put(5);
  struct Case {
    const char* what;
    int sw, sh, left, top, width, height;
  } cases[] = {
      {"larger than the screen", 4, 4, 0, 0, 7, 6},
      {"partly outside", 4, 4, 2, 3, 6, 7},
      {"wholly outside", 4, 4, 300, 10, 6, 7},
      {"screen of zero size", 0, 0, 0, 0, 7, 6},
  };
  for (const auto& c : cases)
    ExpectLoadsLikeMagick(dir / "o.gif", ScreenFile(c.sw, c.sh, c.left, c.top, c.width, c.height, w.Blocks()),
                          c.width, c.height, c.what);
  // An empty image is passed over and the next one loads.
  std::vector<uint8_t> f = ScreenFile(4, 4, 0, 0, 0, 3, PackCodes({{4, 3}, {5, 3}}));
  f.pop_back();
  const auto one = PackCodes({{4, 3}, {2, 3}, {5, 3}});
  f.insert(f.end(), {0x2C, 1, 0, 1, 0, 1, 0, 1, 0, 0, 2});
  f.insert(f.end(), one.begin(), one.end());
  f.push_back(0x3B);
  testutil::WriteFile(dir / "e.gif", f);
  CImgInf img;
  ASSERT_EQ(Load(dir / "e.gif", img), PIRC_OK);
  EXPECT_EQ(img.m_aryImg[0].m_nWidth, 1);
  EXPECT_EQ(img.m_aryImg[0].m_pData[0], 2);
}

TEST_F(GifCodec, OtherProgramsReadWhatWeWrite) {
  const bool magick = codectest::HaveTool("convert"), gifsicle = codectest::HaveTool("gifsicle");
  if (!magick && !gifsicle) GTEST_SKIP() << "neither ImageMagick nor gifsicle is installed";
  // Sizes and colour counts that drive the encoder through table growth and clears.
  for (auto [w, h, colours, interlace] :
       {std::tuple{1, 1, 2, 0}, {7, 5, 3, 1}, {257, 131, 256, 0}, {640, 480, 256, 1}, {33, 900, 5, 0}}) {
    CImgInf img = testutil::PaletteImage(w, h, colours);
    // Noise-like indices fill the table quickly.
    uint32_t state = 12345;
    for (int i = 0; i < w * h; ++i) {
      state = state * 1103515245u + 12345u;
      if (w > 200) img.m_aryImg[0].m_pData[i * 2] = uint8_t((state >> 16) % uint32_t(colours));
    }
    for (int i = 0; i < colours; ++i)
      img.m_aryPal[0].m_pCol[i] = RGBA{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 255};
    const std::string path = dir / "m.gif";
    ASSERT_EQ(SaveWith(path, img, GifSettings{interlace ? 1 : (w & 1), interlace, 0, 0}), QVP_OK);
    if (gifsicle) {
      EXPECT_TRUE(codectest::Run("gifsicle --info " + codectest::Quote(path))) << w << "x" << h;
    }
    if (magick) {
      codectest::Rgba theirs;
      ASSERT_TRUE(codectest::MagickRgba(path, theirs)) << w << "x" << h;
      const auto ours = codectest::ModelRgba(img);
      EXPECT_EQ(theirs.width, w);
      EXPECT_TRUE(theirs.px == ours.px) << w << "x" << h;
    }
  }
}

TEST_F(GifCodec, ConformanceSuiteFirstFrames) {
  const std::string root = codectest::Corpora();
  if (root.empty() || !codectest::HaveTool("convert")) GTEST_SKIP() << "corpora or ImageMagick missing";
  const std::string gifs = root + "/gif/gifs";
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(gifs)) {
    if (e.path().extension() != ".gif") continue;
    ++files;
    const std::string name = e.path().stem().string();
    CImgInf img;
    ASSERT_EQ(Load(e.path().string(), img), PIRC_OK) << name;
    const auto ours = codectest::ModelRgba(img);
    codectest::Rgba want;
    if (name.find("out_of_bounds") != std::string::npos) {
      // Its first image lies off the screen and loads at its own size, as ImageMagick gives
      // frame 0 without composing.
      ASSERT_TRUE(codectest::MagickRgba(e.path().string() + "[0]", want, "+repage")) << name;
    } else {
      std::string frame = gifs + "/frames/" + name + "-0.png";
      if (!std::filesystem::exists(frame)) frame = gifs + "/frames/" + name + ".png";
      ASSERT_TRUE(codectest::MagickRgba(frame, want)) << name;
    }
    ASSERT_EQ(ours.width, want.width) << name;
    ASSERT_EQ(ours.height, want.height) << name;
    int bad = 0;
    for (size_t i = 0; i < ours.px.size(); i += 4) {
      const bool clear = want.px[i + 3] == 0;
      if (clear ? ours.px[i + 3] != 0
                : std::memcmp(&ours.px[i], &want.px[i], 3) != 0 || ours.px[i + 3] != 255)
        ++bad;
    }
    EXPECT_EQ(bad, 0) << name;
  }
  EXPECT_GE(files, 10);
}

// LZW codes of `pixels` through a CodeWriter (which gives each code the width a decoder reads
// it at): a string table of its own that stops growing at 4096 codes, then either a clear
// code or, when `clearWhenFull` is false, codes of the full table until the end.
std::vector<uint8_t> EncodeCodes(const std::vector<int>& pixels, int minCodeSize, bool clearWhenFull) {
  const int clear = 1 << minCodeSize;
  CodeWriter w(minCodeSize);
  std::map<std::pair<int, int>, int> table;
  int next = clear + 2;
  w.Put(clear);
  int current = pixels[0];
  for (size_t i = 1; i < pixels.size(); ++i) {
    const auto key = std::make_pair(current, pixels[i]);
    if (auto it = table.find(key); it != table.end()) {
      current = it->second;
      continue;
    }
    w.Put(current);
    if (next < 4096) {
      table[key] = next++;
    } else if (clearWhenFull) {
      w.Put(clear);
      table.clear();
      next = clear + 2;
    }
    current = pixels[i];
  }
  w.Put(current);
  w.Put(clear + 1);
  return w.Blocks();
}

// A GIF89a file of w x h with a 16-entry global table and the given data.
std::vector<uint8_t> SixteenColourFile(int w, int h, int minCodeSize, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> f = {
      'G', 'I', 'F', '8', '9', 'a', uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), 0x83, 0, 0};
  for (int i = 0; i < 16; ++i) f.insert(f.end(), {uint8_t(i * 16), uint8_t(255 - i * 16), uint8_t(i * 77)});
  f.insert(f.end(), {0x2C, 0, 0, 0, 0, uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), 0,
                     uint8_t(minCodeSize)});
  f.insert(f.end(), data.begin(), data.end());
  f.push_back(0x3B);
  return f;
}

// stb_image's reading of a file as RGBA; false without it.
bool StbRgba(const std::vector<uint8_t>& bytes, codectest::Rgba& img) {
#ifdef QUOVEX_HAVE_STB
  int n;
  uint8_t* px = stbi_load_from_memory(bytes.data(), int(bytes.size()), &img.width, &img.height, &n, 4);
  if (!px) return false;
  img.px.assign(px, px + size_t(img.width) * size_t(img.height) * 4);
  stbi_image_free(px);
  return true;
#else
  (void)bytes;
  (void)img;
  return false;
#endif
}

// gdk-pixbuf's reading (the desktop's image loader) through its thumbnailer at the picture's
// own size; false when it is missing.
bool PixbufRgba(const std::string& path, int side, const std::string& png, codectest::Rgba& img) {
  if (!codectest::HaveTool("gdk-pixbuf-thumbnailer") || !codectest::HaveTool("convert")) return false;
  return codectest::Run("gdk-pixbuf-thumbnailer -s " + std::to_string(side) + " " + codectest::Quote(path) +
                        " " + codectest::Quote(png)) &&
         codectest::MagickRgba(png, img);
}

TEST_F(GifCodec, CodeStreamsThatOverflowTheTable) {
  // Noise of 16 colours fills the 4096-code table many times over. The code size is the
  // table's own (4), a large one (7), or 10 and 11, where literals start at 11 and 12 bits
  // and the table is full after a few thousand codes; the encoder either clears when the
  // table is full or goes on with the full table.
  const int w = 100, h = 100;
  std::vector<int> pixels(w * h);
  uint32_t seed = 1;
  for (int& p : pixels) {
    seed = seed * 1103515245u + 12345u;
    p = int((uint64_t(seed) * 16) >> 32);
  }
  codectest::Rgba want;
  want.width = w;
  want.height = h;
  for (int p : pixels)
    want.px.insert(want.px.end(), {uint8_t(p * 16), uint8_t(255 - p * 16), uint8_t(p * 77), 255});
  const bool magick = codectest::HaveTool("convert");
  for (int minCodeSize : {4, 7, 10, 11}) {
    for (bool clearWhenFull : {true, false}) {
      const std::string what =
          "code size " + std::to_string(minCodeSize) + (clearWhenFull ? ", clear" : ", no clear");
      const auto bytes =
          SixteenColourFile(w, h, minCodeSize, EncodeCodes(pixels, minCodeSize, clearWhenFull));
      const std::string path = dir / "codes.gif";
      testutil::WriteFile(path, bytes);
      CImgInf img;
      ASSERT_EQ(Load(path, img), PIRC_OK) << what;
      EXPECT_EQ(codectest::ModelRgba(img).px, want.px) << what;
      EXPECT_EQ(img.m_aryPal[0].m_nColNum, 16) << what;
      codectest::Rgba other;
      if (magick) {
        ASSERT_TRUE(codectest::MagickRgba(path, other)) << what;
        EXPECT_EQ(other.px, want.px) << what << " (ImageMagick)";
      }
      if (StbRgba(bytes, other)) {
        EXPECT_EQ(other.px, want.px) << what << " (stb_image)";
      }
    }
  }
}

TEST_F(GifCodec, IndicesPastTheColourTable) {
  // A two-entry table and the indices 0..3, the last one transparent. ImageMagick takes entry
  // 0 for the indices past the table and warns, stb_image makes them transparent black, and
  // gdk-pixbuf, the desktop's image loader, shows them opaque black; we follow gdk-pixbuf,
  // keeping the indices and growing the bank to hold them.
  std::vector<uint8_t> f = {'G', 'I', 'F', '8', '9', 'a', 4, 0, 1, 0, 0x80, 0, 0, 200, 0, 0, 0, 0, 200};
  f.insert(f.end(), {0x21, 0xF9, 4, 1, 0, 0, 3, 0});  // index 3 is transparent
  f.insert(f.end(), {0x2C, 0, 0, 0, 0, 4, 0, 1, 0, 0, 2});
  const auto data = PackCodes({{4, 3}, {0, 3}, {1, 3}, {2, 3}, {3, 4}, {5, 4}});
  f.insert(f.end(), data.begin(), data.end());
  f.push_back(0x3B);
  const std::string path = dir / "past.gif";
  testutil::WriteFile(path, f);
  CImgInf img;
  ASSERT_EQ(Load(path, img), PIRC_OK);
  ASSERT_EQ(img.PalNum(), 1);
  EXPECT_EQ(img.m_aryPal[0].m_nColNum, 4);
  EXPECT_TRUE(img.HasAlpha());
  const codectest::Rgba ours = codectest::ModelRgba(img);
  const std::vector<uint8_t> want = {200, 0, 0, 255, 0, 0, 200, 255, 0, 0, 0, 255, 0, 0, 0, 0};
  EXPECT_EQ(ours.px, want);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(img.m_aryImg[0].m_pData[x * 2], x);
  codectest::Rgba pixbuf;
  if (PixbufRgba(path, 4, dir / "past.png", pixbuf)) {
    EXPECT_EQ(pixbuf.px, want) << "gdk-pixbuf";
  }
  // Without transparency, every entry past the table is opaque black.
  f[22] = 0;
  testutil::WriteFile(path, f);
  ASSERT_EQ(Load(path, img), PIRC_OK);
  EXPECT_FALSE(img.HasAlpha());
  EXPECT_EQ(img.m_aryPal[0].m_pCol[3], (RGBA{0, 0, 0, 255}));
  // Indices inside the table leave the bank at the table's size.
  const auto inside = GifFile(2, 2, 2, PackCodes({{4, 3}, {0, 3}, {1, 3}, {0, 3}, {1, 4}, {5, 4}}));
  testutil::WriteFile(path, inside);
  ASSERT_EQ(Load(path, img), PIRC_OK);
  EXPECT_EQ(img.m_aryPal[0].m_nColNum, 2);
}

}  // namespace
