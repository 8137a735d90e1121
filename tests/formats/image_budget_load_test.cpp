// Loading against the image budget: a header that declares a picture beyond it is refused as
// too large, naming the size, before anything is decoded; highly compressible pictures within
// it load exactly (the plausibility guards of the decoders never refuse a valid file).
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/builtin_table.h"
#include "formats/gif_plugin.h"
#include "formats/host_result.h"
#include "formats/jpeg_plugin.h"
#include "formats/plugin_manager.h"
#include "formats/tiff_plugin.h"
#include "model/result_text.h"
#include "platform/image_budget.h"
#include "support/huge_headers.h"
#include "support/image_builders.h"
#include "support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

void PutLe16(Bytes& b, uint32_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); }
// Writes the 32 bits least significant byte first, so 54 becomes 36 00 00 00.
void PutLe32(Bytes& b, uint32_t v) {
  for (int s = 0; s < 32; s += 8) b.push_back(uint8_t(v >> s));
}

using testutil::PngHeaderOnly;

// Declares a 24-bit BMP of w x h after the 14-byte file header and 40-byte info header (hence the
// data offset of 54), but supplies only 16 bytes of pixels, so a loader that decoded before
// checking the size would run out of data long before the budget check could matter.
Bytes BmpHeaderOnly(uint32_t w, uint32_t h) {
  Bytes b = {'B', 'M'};
  PutLe32(b, 54 + 16);
  PutLe32(b, 0);
  PutLe32(b, 54);
  PutLe32(b, 40);
  PutLe32(b, w);
  PutLe32(b, h);
  PutLe16(b, 1);
  PutLe16(b, 24);
  // The six zero fields after the bit count: compression, image size, both resolutions and both
  // colour counts.
  for (int i = 0; i < 6; ++i) PutLe32(b, 0);
  b.resize(b.size() + 16, 0xFF);
  return b;
}

// A GIF89a whose screen and single image both declare w x h, with a two-entry global table and
// only a tiny code stream, so the size in the headers is all that can trip the budget.
Bytes GifHeaderOnly(uint32_t w, uint32_t h) {
  Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
  PutLe16(b, w);
  PutLe16(b, h);
  b.insert(b.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255, ','});
  PutLe16(b, 0);
  PutLe16(b, 0);
  PutLe16(b, w);
  PutLe16(b, h);
  b.insert(b.end(), {0, 2, 2, 0x44, 0x01, 0, ';'});
  return b;
}

// An uncompressed true-colour TGA header (type 2, 24 bits, descriptor 0x20 for rows stored top
// first) followed by just 64 bytes instead of w x h x 3.
Bytes TgaHeaderOnly(uint32_t w, uint32_t h) {
  Bytes b = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  PutLe16(b, w);
  PutLe16(b, h);
  b.insert(b.end(), {24, 0x20});
  b.resize(b.size() + 64, 0x80);
  return b;
}

// Rewrites the size in the frame header of a JPEG file.
bool PatchJpegSize(Bytes& b, uint16_t w, uint16_t h) {
  // Starts past the two-byte start-of-image marker; i + 9 < size keeps the width bytes at i + 8 in
  // range. Only the first baseline, extended or progressive frame header is changed.
  for (size_t i = 2; i + 9 < b.size(); ++i) {
    if (b[i] != 0xFF || (b[i + 1] != 0xC0 && b[i + 1] != 0xC1 && b[i + 1] != 0xC2)) continue;
    // Height comes before width, both big-endian, after the marker, segment length and precision
    // byte.
    b[i + 5] = uint8_t(h >> 8), b[i + 6] = uint8_t(h);
    b[i + 7] = uint8_t(w >> 8), b[i + 8] = uint8_t(w);
    return true;
  }
  return false;
}

// Rewrites the width and length tags of a TIFF file's first directory as 32-bit values.
bool PatchTiffSize(Bytes& b, uint32_t w, uint32_t h) {
  if (b.size() < 8) return false;
  const bool le = b[0] == 'I';
  // Reads n bytes at `at` in the file's byte order by reversing the index for big-endian files;
  // put mirrors it.
  auto get = [&](size_t at, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v |= uint32_t(b[at + size_t(le ? i : n - 1 - i)]) << (8 * i);
    return v;
  };
  auto put = [&](size_t at, int n, uint32_t v) {
    for (int i = 0; i < n; ++i) b[at + size_t(le ? i : n - 1 - i)] = uint8_t(v >> (8 * i));
  };
  const size_t ifd = get(4, 4);
  if (ifd + 2 > b.size()) return false;
  const uint32_t count = get(ifd, 2);
  int patched = 0;
  // Each directory entry is 12 bytes; the size check stops at a directory that runs past the end
  // of the file.
  for (uint32_t k = 0; k < count && ifd + 2 + (k + 1) * 12 <= b.size(); ++k) {
    const size_t e = ifd + 2 + k * 12;
    const uint32_t tag = get(e, 2);
    if (tag != 256 && tag != 257) continue;
    // Retyping the tag as one LONG lets the value field hold sizes above 65535, such as 100000.
    put(e + 2, 2, 4);  // LONG
    put(e + 4, 4, 1);
    put(e + 8, 4, tag == 256 ? w : h);
    ++patched;
  }
  // False unless both the width and the length tag were found.
  return patched == 2;
}

class ImageBudgetLoad : public ::testing::Test {
 protected:
  void SetUp() override { mng.Scan(BuiltinPlugins()); }
  // A small picture saved by a built-in saver, as bytes.
  Bytes Saved(int32_t saverId, const std::string& name) {
    const std::string path = dir / name;
    EXPECT_EQ(mng.Save(path, testutil::DirectImage(16, 16), false, mng.FindBuiltinProcess(saverId), 0, 0),
              PIRC_OK);
    return testutil::ReadFile(path);
  }
  CPluginMng mng{""};
  testutil::TempDir dir;
};

TEST_F(ImageBudgetLoad, HeadersBeyondTheBudgetAreRefusedAsTooLargeNamingTheSize) {
  // The cases below are chosen to exceed the default budget; a changed global budget would make
  // this test meaningless.
  ASSERT_EQ(MaxImagePixels(), kDefaultMaxImagePixels);
  Bytes jpeg = Saved(kJpegSaverId, "small.jpg");
  // Both values stay within the JPEG's 16-bit fields; 22500 x 33300 is 749,250,000 pixels.
  ASSERT_TRUE(PatchJpegSize(jpeg, 22500, 33300));
  Bytes tiff = Saved(kTiffSaverId, "small.tif");
  ASSERT_TRUE(PatchTiffSize(tiff, 100000, 100000));
  const struct {
    const char* name;
    Bytes bytes;
    int width, height;
  } cases[] = {
      {"huge.png", PngHeaderOnly(100000, 100000), 100000, 100000},
      {"huge.bmp", BmpHeaderOnly(100000, 100000), 100000, 100000},
      {"huge.gif", GifHeaderOnly(65535, 65535), 65535, 65535},
      {"huge.tga", TgaHeaderOnly(65535, 65535), 65535, 65535},
      {"huge.jpg", jpeg, 22500, 33300},
      {"huge.tif", tiff, 100000, 100000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testutil::WriteFile(dir / c.name, c.bytes);
    CImgInf img;
    // The refusal must come before decoding, which the empty image list checks.
    ASSERT_EQ(mng.Load(dir / c.name, img, false, -1), PIRC_MEMORY);
    EXPECT_EQ(mng.ErrorText(PIRC_MEMORY), ImageTooLargeText(c.width, c.height));
    EXPECT_NE(mng.ErrorText(PIRC_MEMORY).find("画像が大きすぎます (" + std::to_string(c.width) + " x " +
                                              std::to_string(c.height)),
              std::string::npos);
    EXPECT_EQ(img.ImgNum(), 0);
  }
  // A memory failure of another kind keeps the general message.
  CImgInf img;
  ASSERT_EQ(mng.Load(dir / "huge.png", img, false, -1), PIRC_MEMORY);
  // With no recorded size, the error text falls back to the general memory message.
  mng.m_tooLargeWidth = -1;
  EXPECT_EQ(mng.ErrorText(PIRC_MEMORY), HostResultText(PIRC_MEMORY));
}

TEST_F(ImageBudgetLoad, TheBudgetIsTheUsersToSet) {
  const std::string path = dir / "small.bmp";
  ASSERT_EQ(mng.Save(path, testutil::DirectImage(40, 30), false, mng.FindBuiltinProcess(0x7FFF0003), 0, 0),
            PIRC_OK);
  CImgInf img;
  {
    // One pixel below 40 x 30 = 1200 refuses the file while exactly 1200 loads, so the budget is
    // inclusive; each ScopedMaxImagePixels applies to its own scope.
    ScopedMaxImagePixels budget(40 * 30 - 1);
    ASSERT_EQ(mng.Load(path, img, false, -1), PIRC_MEMORY);
    EXPECT_EQ(mng.ErrorText(PIRC_MEMORY), ImageTooLargeText(40, 30));
  }
  ScopedMaxImagePixels budget(40 * 30);
  EXPECT_EQ(mng.Load(path, img, false, -1), PIRC_OK);
}

// Writes a grey PNG of `depth` bits with every row from `row(y)`, compressed as tightly as
// zlib can (rows filtered against the one above).
template <class RowFn>
void WriteGreyPng(const std::string& path, int w, int h, int depth, RowFn row) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_compression_level(png, 9);
  // The Up filter turns every row equal to the one above into zeros, which zlib compresses to
  // almost nothing.
  png_set_filter(png, 0, PNG_FILTER_UP);
  png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), depth, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Packed bytes per row, rounded up: 4097 one-bit samples take 513 bytes, 4200 sixteen-bit
  // samples take 8400.
  Bytes bytes((size_t(w) * size_t(depth) + 7) / 8);
  for (int y = 0; y < h; ++y) {
    row(y, bytes);
    png_write_row(png, bytes.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

TEST_F(ImageBudgetLoad, HighlyCompressiblePicturesLoadExactly) {
  // A 16-bit vertical gradient: every row one value, the loader keeps its high byte.
  const int kGradient = 4200;
  // Spreads rows 0 to 4199 over the whole 16-bit range: row 0 gives 0, row 4199 gives 65535; the
  // product stays below 2^32.
  auto level = [&](int y) { return uint16_t(uint32_t(y) * 65535u / uint32_t(kGradient - 1)); };
  WriteGreyPng(dir / "gradient.png", kGradient, kGradient, 16, [&](int y, Bytes& row) {
    // PNG stores 16-bit samples big-endian, high byte first.
    for (size_t x = 0; x < row.size(); x += 2) row[x] = uint8_t(level(y) >> 8), row[x + 1] = uint8_t(level(y));
  });
  WriteGreyPng(dir / "white.png", 4097, 4097, 1, [](int, Bytes& row) { std::fill(row.begin(), row.end(), 0xFF); });
  // Both pack tens of megabytes of samples into a few kilobytes.
  EXPECT_LT(std::filesystem::file_size(dir / "white.png"), 8000u);
  EXPECT_LT(std::filesystem::file_size(dir / "gradient.png"), 60000u);

  CImgInf white;
  ASSERT_EQ(mng.Load(dir / "white.png", white, false, -1), PIRC_OK);
  ASSERT_EQ(white.m_aryImg[0].m_nWidth, 4097);
  ASSERT_EQ(white.m_aryImg[0].m_nHeight, 4097);
  const uint8_t* p = white.m_aryImg[0].m_pData;
  size_t wrong = 0;
  // The loader gives four bytes per pixel, and white at full opacity makes every byte 0xFF, alpha
  // included.
  for (size_t i = 0; i < size_t(4097) * 4097 * 4; ++i) wrong += p[i] != 0xFF;
  EXPECT_EQ(wrong, 0u);

  CImgInf grad;
  ASSERT_EQ(mng.Load(dir / "gradient.png", grad, false, -1), PIRC_OK);
  ASSERT_EQ(grad.m_aryImg[0].m_nWidth, kGradient);
  ASSERT_EQ(grad.m_aryImg[0].m_nHeight, kGradient);
  wrong = 0;
  for (int y = 0; y < kGradient; ++y) {
    // Only the high byte survives, so row 4199 should read 255 in each colour channel with alpha
    // 255.
    const uint8_t v = uint8_t(level(y) >> 8);
    const uint8_t* row = grad.m_aryImg[0].m_pData + size_t(y) * kGradient * 4;
    for (int x = 0; x < kGradient; ++x)
      wrong += row[x * 4] != v || row[x * 4 + 1] != v || row[x * 4 + 2] != v || row[x * 4 + 3] != 255;
  }
  EXPECT_EQ(wrong, 0u);
}

}  // namespace
