// The TIFF scanline reader through the TIFF loader: files of every depth and layout the RGBA
// reader refuses, made by ImageMagick and tiffcp and judged by ImageMagick's reading; palettes
// wider than 8 bits written here with libtiff; the scaling of samples to 8 bits; and layouts
// that stay unsupported.
#include "formats/tiff_scanline_reader.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "codec_test_util.h"
#include "formats/host_result.h"
#include "formats/plugin_manager.h"
#include "formats/tiff_plugin.h"
#include "support/temp_dir.h"

namespace {

using codectest::Quote;

class TiffScanline : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(mng.Scan({&kTiffPlugin}), 1); }
  int Load(const std::string& path, CImgInf& img) { return mng.Load(path, img, false, -1); }
  CPluginMng mng{""};
  testutil::TempDir dir;
};

constexpr int kW = 37, kH = 23;

// A 16-bit RGBA source of noise-like values, as a raw file ImageMagick reads with -size and -depth.
std::string WriteSource(const testutil::TempDir& dir) {
  std::vector<uint8_t> raw(size_t(kW) * kH * 8);
  uint32_t state = 2024;
  for (size_t i = 0; i < raw.size(); ++i) {
    state = state * 1103515245u + 12345u;
    raw[i] = uint8_t(state >> 16);
  }
  // A few exact extremes, where rounding and clamping show first.
  for (int i = 0; i < 8; ++i) raw[i] = 0x00, raw[8 + i] = 0xFF;
  const std::string path = dir / "src.rgba";
  testutil::WriteFile(path, raw);
  return path;
}

struct Layout {
  uint16_t bits = 0, spp = 0, planar = 0, format = 0, photometric = 0;
  bool tiled = false;
  int pages = 0;
};

Layout ReadLayout(const std::string& path) {
  Layout l;
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (!tif) return l;
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &l.bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &l.spp);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &l.planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &l.format);
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &l.photometric);
  l.tiled = TIFFIsTiled(tif);
  l.pages = TIFFNumberOfDirectories(tif);
  TIFFClose(tif);
  return l;
}

// Copies a contiguous file into one with a plane per sample, bit for bit, in strips or in
// tiles of `tile` x `tile` (tiffcp does this only for 8-bit samples, and ImageMagick not for
// grey with alpha nor in tiles).
bool ToPlanar(const std::string& in, const std::string& out, uint32_t tile = 0) {
  TIFF* src = TIFFOpen(in.c_str(), "r");
  if (!src) return false;
  TIFF* dst = TIFFOpen(out.c_str(), "w");
  if (!dst) {
    TIFFClose(src);
    return false;
  }
  uint32_t w = 0, h = 0;
  uint16_t bits = 0, spp = 0, photometric = 0, format = SAMPLEFORMAT_UINT, extraCount = 0;
  uint16_t* extra = nullptr;
  TIFFGetField(src, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(src, TIFFTAG_IMAGELENGTH, &h);
  TIFFGetFieldDefaulted(src, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(src, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetFieldDefaulted(src, TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetField(src, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFSetField(dst, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(dst, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(dst, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(dst, TIFFTAG_SAMPLESPERPIXEL, spp);
  TIFFSetField(dst, TIFFTAG_SAMPLEFORMAT, format);
  TIFFSetField(dst, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(dst, TIFFTAG_PLANARCONFIG, PLANARCONFIG_SEPARATE);
  if (tile) {
    TIFFSetField(dst, TIFFTAG_TILEWIDTH, tile);
    TIFFSetField(dst, TIFFTAG_TILELENGTH, tile);
  } else {
    TIFFSetField(dst, TIFFTAG_ROWSPERSTRIP, 5);
  }
  if (TIFFGetField(src, TIFFTAG_EXTRASAMPLES, &extraCount, &extra))
    TIFFSetField(dst, TIFFTAG_EXTRASAMPLES, extraCount, extra);
  // Copies `count` bits from bit `from` of `src` to bit `to` of `dst`, most significant first.
  auto copyBits = [](const uint8_t* src, size_t from, uint8_t* dst, size_t to, size_t count) {
    for (size_t b = 0; b < count; ++b, ++from, ++to)
      if (src[from / 8] & (0x80 >> (from % 8))) dst[to / 8] |= uint8_t(0x80 >> (to % 8));
  };
  const size_t planeRow = (size_t(w) * bits + 7) / 8;
  std::vector<uint8_t> line(size_t(TIFFScanlineSize(src))), plane(planeRow * h + 8);
  bool ok = true;
  for (uint16_t s = 0; s < spp && ok; ++s) {
    std::fill(plane.begin(), plane.end(), 0);
    for (uint32_t y = 0; y < h && ok; ++y) {
      ok = TIFFReadScanline(src, line.data(), y, 0) >= 0;
      for (uint32_t x = 0; x < w; ++x)
        copyBits(line.data(), (size_t(x) * spp + s) * bits, plane.data() + y * planeRow, size_t(x) * bits,
                 bits);
      if (!tile) ok = ok && TIFFWriteScanline(dst, plane.data() + y * planeRow, y, s) >= 0;
    }
    if (!tile) continue;
    const size_t tileRow = (size_t(tile) * bits + 7) / 8;
    std::vector<uint8_t> t(size_t(TIFFTileSize(dst)));
    for (uint32_t ty = 0; ty < h && ok; ty += tile)
      for (uint32_t tx = 0; tx < w && ok; tx += tile) {
        std::fill(t.begin(), t.end(), 0);
        for (uint32_t y = ty; y < std::min(h, ty + tile); ++y)
          copyBits(plane.data() + y * planeRow, size_t(tx) * bits, t.data() + (y - ty) * tileRow, 0,
                   size_t(std::min(tile, w - tx)) * bits);
        ok = TIFFWriteTile(dst, t.data(), tx, ty, 0, s) >= 0;
      }
  }
  TIFFClose(src);
  TIFFClose(dst);
  return ok;
}

// Compares our picture with ImageMagick's, byte for byte or within the tolerances.
void ExpectLikeMagick(const codectest::Rgba& want, const CImgInf& img, bool alpha, const std::string& what,
                      int colourTolerance = 0, int alphaTolerance = 0) {
  const auto ours = codectest::ModelRgba(img);
  ASSERT_EQ(ours.width, want.width) << what;
  ASSERT_EQ(ours.height, want.height) << what;
  int bad = 0;
  for (size_t i = 0; i < ours.px.size(); ++i) {
    if (i % 4 == 3 && !alpha) continue;
    const int tolerance = i % 4 == 3 ? alphaTolerance : colourTolerance;
    if (std::abs(int(ours.px[i]) - int(want.px[i])) > tolerance && ++bad <= 3)
      ADD_FAILURE() << what << " byte " << i << ": ours " << int(ours.px[i]) << " theirs " << int(want.px[i]);
  }
  EXPECT_EQ(bad, 0) << what;
}

TEST_F(TiffScanline, DepthsTheRgbaReaderRefusesMatchImageMagick) {
  if (!codectest::HaveTool("convert") || !codectest::HaveTool("tiffcp"))
    GTEST_SKIP() << "ImageMagick or tiffcp (libtiff-tools) is not installed";
  const std::string src = WriteSource(dir);
  enum Channels { kGrey, kGreyAlpha, kRgb, kRgba };
  struct Case {
    Channels ch;
    int depth;
    bool floating;
    bool planar;                   // written with one plane per sample
    const char* tiffcp = nullptr;  // options of a second pass through tiffcp; "tiles": planar tiles
  };
  std::vector<Case> cases;
  // Every depth the RGBA reader refuses, grey and RGB, contiguous and planar (a lone grey
  // sample has no planar form: grey with alpha stands for it).
  for (int depth : {2, 4})
    cases.insert(cases.end(), {{kRgb, depth, false, false}, {kRgb, depth, false, true}});
  for (int depth : {10, 12, 14, 24, 32})
    cases.insert(cases.end(), {{kGrey, depth, false, false},
                               {kGreyAlpha, depth, false, true},
                               {kRgb, depth, false, false},
                               {kRgb, depth, false, true}});
  for (int depth : {32, 64})
    cases.insert(cases.end(),
                 {{kGrey, depth, true, false}, {kRgb, depth, true, false}, {kRgb, depth, true, true}});
  // Alpha, byte order, tiles, compression and half floats.
  cases.insert(cases.end(), {
                                {kGreyAlpha, 12, false, false},
                                {kRgba, 10, false, false},
                                {kRgba, 32, false, true},
                                {kRgba, 32, true, false},
                                {kGrey, 32, false, false, "-B"},
                                {kRgb, 14, false, false, "-B"},
                                {kRgb, 24, false, true, "-B"},
                                {kGrey, 64, true, false, "-B"},
                                {kRgb, 12, false, false, "-t -w 16 -l 16"},
                                {kRgb, 24, false, false, "-t -w 16 -l 16"},
                                {kGreyAlpha, 64, true, false, "-t -w 16 -l 16"},
                                {kRgb, 32, false, true, "tiles"},
                                {kRgb, 12, false, true, "tiles"},
                                {kGreyAlpha, 10, false, true, "tiles"},
                                {kRgb, 12, false, false, "-c lzw"},
                                {kRgb, 16, true, false},
                            });

  static const char* kType[] = {"-colorspace Gray -alpha off -type Grayscale",
                                "-colorspace Gray -type GrayscaleAlpha", "-alpha off -type TrueColor",
                                "-type TrueColorAlpha"};
  static const int kSpp[] = {1, 2, 3, 4};
  const std::string size = std::to_string(kW) + "x" + std::to_string(kH);
  for (const auto& c : cases) {
    const std::string what = std::string(kType[c.ch]) + " depth " + std::to_string(c.depth) +
                             (c.floating ? " float" : "") + (c.planar ? " planar" : "") +
                             (c.tiffcp ? std::string(" ") + c.tiffcp : "");
    const std::string made = dir / "made.tif";
    const std::string source = "convert -size " + size + " -depth 16 rgba:" + Quote(src) + " " + kType[c.ch];
    // ImageMagick may complain of a predictor tag it cannot set and still write the file:
    // the layout checked below is what counts.
    std::filesystem::remove(made);
    const bool wrote =
        codectest::Run(source + (c.floating ? " -define quantum:format=floating-point" : "") + " -depth " +
                       std::to_string(c.depth) + " -compress none " + Quote(made));
    ASSERT_TRUE(wrote || (c.floating && std::filesystem::exists(made))) << what;
    std::string path = made;
    const bool tiles = c.tiffcp && std::strcmp(c.tiffcp, "tiles") == 0;
    if (c.planar) {
      path = dir / "planar.tif";
      ASSERT_TRUE(ToPlanar(made, path)) << what;
      if (tiles) {
        ASSERT_TRUE(ToPlanar(made, dir / "tiles.tif", 16)) << what;
      }
      std::filesystem::rename(path, made);
      path = tiles ? dir / "tiles.tif" : made;
    }
    if (c.tiffcp && !tiles) {
      path = dir / "copied.tif";
      ASSERT_TRUE(codectest::Run(std::string("tiffcp ") + c.tiffcp + " " + Quote(made) + " " + Quote(path)))
          << what;
    }
    // The fixture must be what the case says, or it would test something else.
    const Layout l = ReadLayout(path);
    if (c.floating && c.depth == 16 && l.bits != 16) continue;  // an ImageMagick without half floats
    ASSERT_EQ(l.bits, c.depth) << what;
    ASSERT_EQ(l.spp, kSpp[c.ch]) << what;
    ASSERT_EQ(l.format, c.floating ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT) << what;
    ASSERT_EQ(l.planar, c.planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG) << what;

    CImgInf img;
    ASSERT_EQ(Load(path, img), PIRC_OK) << what;
    const bool alpha = c.ch == kGreyAlpha || c.ch == kRgba;
    EXPECT_EQ(img.HasAlpha(), alpha) << what;
    // ImageMagick 6 writes these files correctly but misreads some when reading them back:
    // 24-bit samples come out misaligned, an alpha plane is ignored, planar 32-bit samples
    // and files with alpha at depths below 16 bits come out a step off. There the judge is
    // its picture as it was before writing. The file keeps that exactly at 24 and 32 bits;
    // below 16 bits to within its precision (colours one step, alpha two: ImageMagick rounds
    // alpha down when writing and up when making 8 bits). Tiled copies are judged by
    // its reading of the file they were copied from.
    const bool fine = c.floating || c.depth >= 16;
    const bool misread =
        c.depth == 24 || (c.depth == 32 && c.planar && !c.floating) || (alpha && (c.planar || !fine));
    codectest::Rgba want;
    if (misread) {
      want.width = kW, want.height = kH;
      ASSERT_TRUE(codectest::Run(source + " -depth 8 rgba:-", &want.px)) << what;
      ASSERT_EQ(want.px.size(), size_t(kW) * kH * 4) << what;
    } else {
      ASSERT_TRUE(codectest::MagickRgba(made, want)) << what;
    }
    ExpectLikeMagick(want, img, alpha, what, misread && !fine ? 1 : 0, misread && !fine ? 2 : 0);
  }
}

TEST_F(TiffScanline, FirstPageOfAMultiPageFile) {
  if (!codectest::HaveTool("convert")) GTEST_SKIP() << "ImageMagick is not installed";
  const std::string src = WriteSource(dir);
  const std::string path = dir / "pages.tif";
  // Page one is 12-bit RGB, page two a differently sized 8-bit grey picture.
  ASSERT_TRUE(codectest::Run("convert -size 37x23 -depth 16 rgba:" + Quote(src) +
                             " -alpha off -type TrueColor -depth 12 " +
                             "\\( -size 5x7 gradient: -depth 8 \\) -compress none " + Quote(path)));
  ASSERT_EQ(ReadLayout(path).pages, 2);
  CImgInf img;
  ASSERT_EQ(Load(path, img), PIRC_OK);
  codectest::Rgba want;
  ASSERT_TRUE(codectest::MagickRgba(path + "[0]", want));
  ExpectLikeMagick(want, img, false, "page 1");
}

// Writes a w x h palette file of `bits` bits per index (rows top first) with map entry i =
// (i * 7, 255 - i, i * 13) (low bytes), each stored as value * 257.
void WritePaletteTiff(const std::string& path, int bits, int w, int h, const std::vector<uint16_t>& indices,
                      bool tiled = false) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(w));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(h));
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  const size_t n = size_t(1) << bits;
  std::vector<uint16_t> r(n), g(n), b(n);
  for (size_t i = 0; i < n; ++i) {
    r[i] = uint16_t(uint8_t(i * 7) * 257);
    g[i] = uint16_t(uint8_t(255 - i) * 257);
    b[i] = uint16_t(uint8_t(i * 13) * 257);
  }
  TIFFSetField(tif, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
  // Stores index v as pixel x of a row, most significant bit first (16 bits in the machine's order).
  auto pack = [bits](uint8_t* row, size_t x, uint16_t v) {
    if (bits == 16) {
      std::memcpy(row + x * 2, &v, 2);
      return;
    }
    const size_t at = x * size_t(bits);
    for (int bit = 0; bit < bits; ++bit)
      if (v & (1u << (bits - 1 - bit)))
        row[(at + size_t(bit)) / 8] |= uint8_t(0x80 >> ((at + size_t(bit)) % 8));
  };
  if (tiled) {
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, 16);
    const size_t rowBytes = (16 * size_t(bits) + 7) / 8;
    std::vector<uint8_t> tile(size_t(TIFFTileSize(tif)));
    for (int ty = 0; ty < h; ty += 16)
      for (int tx = 0; tx < w; tx += 16) {
        std::fill(tile.begin(), tile.end(), 0);
        for (int y = 0; y < 16 && ty + y < h; ++y)
          for (int x = 0; x < 16 && tx + x < w; ++x)
            pack(tile.data() + size_t(y) * rowBytes, size_t(x), indices[size_t(ty + y) * w + size_t(tx + x)]);
        ASSERT_GE(TIFFWriteTile(tif, tile.data(), uint32_t(tx), uint32_t(ty), 0, 0), 0);
      }
  } else {
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 3);
    for (int y = 0; y < h; ++y) {
      std::vector<uint8_t> row((size_t(w) * bits + 7) / 8 + 1, 0);
      for (int x = 0; x < w; ++x) pack(row.data(), size_t(x), indices[size_t(y) * w + size_t(x)]);
      ASSERT_GE(TIFFWriteScanline(tif, row.data(), uint32_t(y), 0), 0);
    }
  }
  TIFFClose(tif);
}

TEST_F(TiffScanline, WidePalettesUseTheirFirstEntries) {
  const bool magick = codectest::HaveTool("convert");
  const int w = 21, h = 17;
  struct Case {
    int bits;
    uint16_t highest;  // largest index written
    bool tiled;
    bool palettePicture;
  } cases[] = {
      {16, 255, false, true},     // every index among the first 256: a palette picture
      {16, 40000, false, false},  // beyond them: a direct picture through the whole map
      {12, 255, true, true},     {10, 1000, false, false}, {3, 7, false, true}, {8, 200, true, true},
  };
  for (const auto& c : cases) {
    const std::string what = std::to_string(c.bits) + " bits up to " + std::to_string(c.highest);
    std::vector<uint16_t> indices(size_t(w) * h);
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = uint16_t((i * 37) % (size_t(c.highest) + 1));
    indices.back() = c.highest;
    const std::string path = dir / "p.tif";
    WritePaletteTiff(path, c.bits, w, h, indices, c.tiled);
    CImgInf img;
    ASSERT_EQ(Load(path, img), PIRC_OK) << what;
    ASSERT_EQ(img.m_aryImg[0].m_nType, c.palettePicture ? IMGTYPE_IDX : IMGTYPE_DIR) << what;
    if (c.palettePicture) {
      EXPECT_EQ(img.m_aryPal[0].m_nColNum, std::min(256, 1 << c.bits)) << what;
      for (size_t i = 0; i < indices.size(); ++i)
        ASSERT_EQ(img.m_aryImg[0].m_pData[i * 2], indices[i]) << what;
    }
    // Colours as the map gives them, whichever the picture's kind.
    const auto ours = codectest::ModelRgba(img);
    for (size_t i = 0; i < indices.size(); ++i) {
      const uint16_t k = indices[i];
      ASSERT_EQ(ours.px[i * 4], uint8_t(k * 7)) << what << " pixel " << i;
      ASSERT_EQ(ours.px[i * 4 + 1], uint8_t(255 - k)) << what << " pixel " << i;
      ASSERT_EQ(ours.px[i * 4 + 2], uint8_t(k * 13)) << what << " pixel " << i;
    }
    if (magick) {
      codectest::Rgba want;
      ASSERT_TRUE(codectest::MagickRgba(path, want)) << what;
      ExpectLikeMagick(want, img, false, what);
    }
  }
}

TEST_F(TiffScanline, SamplesScaleToEightBits) {
  struct Case {
    uint32_t value;
    int bits;
    uint8_t want;
  } cases[] = {
      // Exact levels stay exact; 16-bit values go down by whole steps of 257.
      {0, 1, 0},
      {1, 1, 255},
      {1, 2, 85},
      {2, 2, 170},
      {5, 4, 85},
      {1023, 10, 255},
      {65535, 16, 255},
      {0xFFFFFF, 24, 255},
      {0xFFFFFFFF, 32, 255},
      {32895, 16, 127},
      {32896, 16, 128},
      {256, 16, 0},
      {257, 16, 1},
      {1002, 10, 249},
      {2047, 12, 127},
      {0x80000000, 32, 127},
  };
  for (const auto& c : cases) EXPECT_EQ(TiffScaleSample(c.value, c.bits), c.want) << c.value << "/" << c.bits;
  struct FloatCase {
    double value;
    uint8_t want;
  } floats[] = {{-1, 0}, {0, 0}, {0.5, 127}, {1, 255}, {7.5, 255}, {std::nan(""), 0}, {0.1, 25}};
  for (const auto& c : floats) EXPECT_EQ(TiffScaleFloat(c.value), c.want) << c.value;
  // Alpha rounds up between the steps of 257, and keeps the ends.
  EXPECT_EQ(TiffScaleSample(32895, 16, true), 128);
  EXPECT_EQ(TiffScaleSample(32896, 16, true), 128);
  EXPECT_EQ(TiffScaleSample(1, 16, true), 1);
  EXPECT_EQ(TiffScaleSample(0, 12, true), 0);
  EXPECT_EQ(TiffScaleSample(4095, 12, true), 255);
  EXPECT_EQ(TiffScaleFloat(0.5, true), 128);
}

TEST_F(TiffScanline, UnsupportedLayoutsAreDeclinedAsSuch) {
  // Signed 12-bit grey: neither the RGBA reader nor the scanline reader takes it.
  const std::string path = dir / "s.tif";
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 4u);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 2u);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 12);
  TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_INT);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  uint8_t row[6] = {1, 2, 3, 4, 5, 6};
  for (uint32_t y = 0; y < 2; ++y) ASSERT_GE(TIFFWriteScanline(tif, row, y, 0), 0);
  TIFFClose(tif);
  CImgInf img;
  const int rc = Load(path, img);
  EXPECT_EQ(rc, PIRC_NOTHANDLED);
  EXPECT_STREQ(HostResultText(rc), "この画像の形式には対応していません");
  EXPECT_EQ(img.ImgNum(), 0);
}

// ImageMagick's reading at 16 bits taken to 8 as the scanline reader takes its levels:
// colours divided by 257, alpha rounded the other way.
bool MagickLevels(const std::string& path, codectest::Rgba& img) {
  if (!codectest::MagickSize(path, img.width, img.height)) return false;
  std::vector<uint8_t> wide;
  if (!codectest::Run("convert " + Quote(path) + " -depth 16 -endian LSB rgba:-", &wide)) return false;
  if (wide.size() != size_t(img.width) * size_t(img.height) * 8) return false;
  img.px.resize(wide.size() / 2);
  for (size_t i = 0; i < img.px.size(); ++i) {
    const unsigned q = unsigned(wide[i * 2]) | unsigned(wide[i * 2 + 1]) << 8;
    img.px[i] = uint8_t(i % 4 == 3 ? 255 - (65535 - q) / 257 : q / 257);
  }
  return true;
}

TEST_F(TiffScanline, CmykOfSixteenBitsMatchesImageMagick) {
  if (!codectest::HaveTool("convert")) GTEST_SKIP() << "ImageMagick missing";
  const std::string src = WriteSource(dir);
  struct Case {
    const char* what;
    bool alpha, planar;
  } cases[] = {
      {"cmyk", false, false},
      {"cmyk with alpha", true, false},
      {"cmyk in planes", false, true},
  };
  for (const auto& c : cases) {
    const std::string made = dir / "cmyk.tif";
    const std::string cmd = "convert -size " + std::to_string(kW) + "x" + std::to_string(kH) +
                            " -depth 16 rgba:" + Quote(src) + (c.alpha ? "" : " -alpha off") +
                            " -colorspace CMYK -depth 16 -compress lzw " + Quote(made);
    ASSERT_TRUE(codectest::Run(cmd)) << cmd;
    std::string path = made;
    if (c.planar) {
      path = dir / "planes.tif";
      ASSERT_TRUE(ToPlanar(made, path));
    }
    const Layout l = ReadLayout(path);
    ASSERT_EQ(l.photometric, PHOTOMETRIC_SEPARATED) << c.what;
    ASSERT_EQ(l.bits, 16) << c.what;
    ASSERT_EQ(l.spp, c.alpha ? 5 : 4) << c.what;
    CImgInf img;
    ASSERT_EQ(Load(path, img), PIRC_OK) << c.what;
    EXPECT_EQ(img.HasAlpha(), c.alpha) << c.what;
    codectest::Rgba want;
    ASSERT_TRUE(MagickLevels(path, want)) << c.what;
    ExpectLikeMagick(want, img, c.alpha, c.what);
  }
}

}  // namespace
