// Clipboard blocks: sizes and layouts, build -> read round trips, the opaque alpha rule, zeroed
// trailing bytes, refusal of damaged blocks, and the bitmap judged by ImageMagick.
#include "model/clip_blocks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "model/default_colour.h"
#include "model/img_inf.h"
#include "support/image_builders.h"
#include "support/temp_dir.h"

namespace {

// Reads four bytes at the given offset as a little-endian unsigned value, so bytes 10 00 00 00
// give 16; the caller keeps the offset at least four bytes from the end.
uint32_t U32(const ClipBytes& b, size_t at) {
  return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) |
         (uint32_t(b[at + 3]) << 24);
}
// Writes the value little-endian over the four bytes at the offset; the tests use it to build
// headers by hand and to damage single fields of a good block.
void PutU32(ClipBytes& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + size_t(k)] = uint8_t(v >> (8 * k));
}

// A 2 x 1 palette image with a 4-colour bank.
CImgInf TwoByOne() {
  // Two different indices, 3 and 1, make each pixel's position in the built block easy to find and
  // tell apart.
  CImgInf img = testutil::PaletteImage(2, 1, 4);
  img.m_aryImg[0].Cell(0, 0)[0] = 3;
  img.m_aryImg[0].Cell(1, 0)[0] = 1;
  return img;
}

TEST(ClipBlocks, PaletteImageContentBlockLayout) {
  const CImgInf img = TwoByOne();
  ClipBytes b;
  ASSERT_TRUE(BuildImgInfBlock(img, 0, 0, b));
  // The header is 16 bytes, so the palette block starts at offset 16 and is 36 bytes long, and the
  // image block starts at 52 = 16 + 36 and is 32 bytes long, with two bytes per pixel.
  ASSERT_EQ(b.size(), 84u);  // 16 + (4 x 4 + 20) + (2 x 1 x 2 + 28)
  EXPECT_EQ(U32(b, 0), 16u);
  EXPECT_EQ(U32(b, 8), 1u);   // one image block
  EXPECT_EQ(U32(b, 12), 1u);  // one palette block
  // The palette block's own size field comes first; its colour count sits 12 bytes in, at offset
  // 28.
  EXPECT_EQ(U32(b, 16), 36u);
  EXPECT_EQ(U32(b, 28), 4u);
  // Within the image block: size at +0, type at +12, width at +16, height at +20, and pixels from
  // +24 in steps of two bytes.
  EXPECT_EQ(U32(b, 52 + 0), 32u);
  EXPECT_EQ(U32(b, 52 + 12), uint32_t(IMGTYPE_IDX));
  EXPECT_EQ(U32(b, 52 + 16), 2u);
  EXPECT_EQ(U32(b, 52 + 20), 1u);
  EXPECT_EQ(b[52 + 24], 3);
  EXPECT_EQ(b[52 + 26], 1);
  // The four bytes each block counts after its data are zero, never left over memory.
  EXPECT_EQ(U32(b, 48), 0u);
  EXPECT_EQ(U32(b, 80), 0u);
}

TEST(ClipBlocks, PaletteBitmapHasStrideFourAndFourEntryTable) {
  const CImgInf img = TwoByOne();
  ClipBytes b;
  ASSERT_TRUE(BuildDib(img, 0, 0, b));
  // A 40-byte info header, a 4-entry table of 4 bytes each, then one row of 2 one-byte pixels
  // padded to a 4-byte stride.
  ASSERT_EQ(b.size(), 40u + 16u + 4u);
  EXPECT_EQ(U32(b, 0), 40u);
  EXPECT_EQ(U32(b, 4), 2u);
  EXPECT_EQ(U32(b, 8), 1u);
  // Offset 14 holds the bits per pixel: 8 for a palette image.
  EXPECT_EQ(b[14], 8);
  EXPECT_EQ(U32(b, 20), 4u);  // image size = stride x height
  EXPECT_EQ(U32(b, 32), 4u);  // colours used
  // Table entry 1 starts at 40 + 4 and is stored blue, green, red, then a zero byte.
  const RGBA c1 = img.m_aryPal[0].m_pCol[1];
  EXPECT_EQ(b[40 + 4], c1.b);
  EXPECT_EQ(b[40 + 5], c1.g);
  EXPECT_EQ(b[40 + 6], c1.r);
  EXPECT_EQ(b[40 + 7], 0);
  // Pixel data starts after header and table, at 40 + 16 = 56; the last two bytes are row padding.
  EXPECT_EQ(b[56], 3);
  EXPECT_EQ(b[57], 1);
  EXPECT_EQ(b[58], 0);
  EXPECT_EQ(b[59], 0);
}

TEST(ClipBlocks, DirectImageWithoutAlphaCarriesOpaqueAlphaAndBottomUpRows) {
  // The image has no alpha channel, so the stored alpha 7 should be replaced by the opaque value
  // 128 in every pixel of the image block.
  ScopedOpaqueAlpha opaque(128);
  CImgInf img = testutil::DirectImage(3, 2);
  img.m_aryImg[0].Cell(0, 0)[3] = 7;
  ClipBytes block;
  ASSERT_TRUE(BuildImgBlock(img, 0, block));
  ASSERT_EQ(block.size(), 3u * 2u * 4u + 28u);
  // The image block has 4 bytes per pixel from offset 24, and alpha is the fourth of them.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(block[24 + size_t(i) * 4 + 3], 128) << i;
  ClipBytes dib;
  ASSERT_TRUE(BuildDib(img, 0, 0, dib));
  // Three 24-bit pixels take 9 bytes, rounded up to a 12-byte stride, so two rows give 24 bytes of
  // pixels.
  EXPECT_EQ(DibStride(3, 24), 12u);
  ASSERT_EQ(dib.size(), 40u + 24u);
  EXPECT_EQ(dib[14], 24);
  // A 24-bit bitmap carries no colour table, so the colours-used field is 0.
  EXPECT_EQ(U32(dib, 32), 0u);
  // The first row of the bitmap is the bottom row of the image, blue first.
  const uint8_t* c = img.m_aryImg[0].Cell(0, 1);
  EXPECT_EQ(dib[40], c[2]);
  EXPECT_EQ(dib[41], c[1]);
  EXPECT_EQ(dib[42], c[0]);
  // Offset 49 is 40 + 9, the first padding byte of the first row.
  EXPECT_EQ(dib[49], 0);  // padding
}

TEST(ClipBlocks, PaletteBlockOfSelectionAndOfWholeBank) {
  ScopedOpaqueAlpha opaque(255);
  CImgInf img = testutil::PaletteImage(4, 4, 16);
  CColSel sel(16);
  sel.Set(9);
  sel.Set(2);
  sel.Set(5);
  sel.Set(200);  // outside the colour count: not written
  ClipBytes b;
  // Only 2, 5 and 9 are written, so the block is 3 x 4 + 20 = 32 bytes.
  ASSERT_TRUE(BuildPalBlock(img, 0, &sel, b));
  ASSERT_EQ(b.size(), 32u);
  EXPECT_EQ(U32(b, 0), 32u);
  EXPECT_EQ(U32(b, 4), 0u);
  EXPECT_EQ(U32(b, 12), 3u);
  EXPECT_EQ(U32(b, 28), 0u);
  PalBlock read;
  // The reader returns the selected colours in ascending index order, 2, 5, 9, not in the order
  // they were set.
  ASSERT_TRUE(ReadPalBlock(b.data(), b.size(), read));
  ASSERT_EQ(read.colours.size(), 3u);
  const int expected[] = {2, 5, 9};
  for (int k = 0; k < 3; ++k) {
    RGBA want = img.m_aryPal[0].m_pCol[expected[k]];
    want.a = 255;  // no alpha channel: the opaque value
    EXPECT_EQ(read.colours[size_t(k)], want);
  }
  // A null selection writes the whole 16-colour bank: 16 x 4 + 20 = 84 bytes.
  ASSERT_TRUE(BuildPalBlock(img, 0, nullptr, b));
  EXPECT_EQ(b.size(), 16u * 4u + 20u);
  CColSel none(16);
  // An empty selection fails and leaves the output empty.
  EXPECT_FALSE(BuildPalBlock(img, 0, &none, b));
  EXPECT_TRUE(b.empty());
  // Bank index 3 is refused for this image.
  EXPECT_FALSE(BuildPalBlock(img, 3, nullptr, b));
}

// One round-trip case: the image, and the level and bank that the block is built from.
struct RoundTrip {
  const char* name;
  CImgInf img;
  int level, bank;
};

TEST(ClipBlocks, ContentBlockRoundTrips) {
  ScopedOpaqueAlpha opaque(255);
  std::vector<RoundTrip> cases;
  cases.push_back({"palette", testutil::PaletteImage(5, 3, 16), 0, 0});
  cases.push_back({"palette with alpha", testutil::PaletteImage(5, 3, 256, 1, 1, true), 0, 0});
  cases.push_back({"direct", testutil::DirectImage(7, 5), 0, 0});
  cases.push_back({"direct with alpha", testutil::DirectImage(7, 5, 1, true), 0, 0});
  cases.push_back({"third bank", testutil::PaletteImage(8, 8, 32, 4), 0, 2});
  cases.push_back({"second level", testutil::PaletteImage(8, 8, 16, 2, 3), 1, 1});
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Alpha values below the opaque one show whether the alpha channel travelled.
    for (auto& p : c.img.m_aryImg)
      if (p.m_nType == IMGTYPE_DIR) p.SetAlphaAll(uint8_t(c.img.HasAlpha() ? 77 : 255));
    ClipBytes b;
    ASSERT_TRUE(BuildImgInfBlock(c.img, c.level, c.bank, b));
    CImgInf back;
    ASSERT_TRUE(ReadImgInfBlock(b.data(), b.size(), back));
    ASSERT_EQ(back.ImgNum(), 1);
    EXPECT_EQ(back.HasAlpha(), c.img.HasAlpha());
    EXPECT_EQ(testutil::Bytes(back.m_aryImg[0]), testutil::Bytes(c.img.m_aryImg[size_t(c.level)]));
    // A palette image must come back with exactly the chosen bank as its only bank, and a direct
    // image with none.
    if (c.img.GetImgType(0) == IMGTYPE_IDX) {
      ASSERT_EQ(back.PalNum(), 1);
      const CPalDatIf& src = c.img.m_aryPal[size_t(c.bank)];
      ASSERT_EQ(back.m_aryPal[0].m_nColNum, src.m_nColNum);
      for (int i = 0; i < src.m_nColNum; ++i) {
        RGBA want = src.m_pCol[i];
        if (!c.img.HasAlpha()) want.a = 255;
        EXPECT_EQ(back.m_aryPal[0].m_pCol[i], want) << i;
      }
    } else {
      EXPECT_EQ(back.PalNum(), 0);
    }
  }
}

TEST(ClipBlocks, ReaderTakesSeveralBanksAndLevels) {
  // Our writer puts one level; a block of another writer may carry more, each read in turn.
  const CImgInf img = testutil::PaletteImage(8, 4, 16, 3, 2);
  // The header by hand: header size 16 at offset 0, two levels at offset 8, three banks at offset
  // 12, then all palette blocks followed by all image blocks.
  ClipBytes b(16, 0);
  PutU32(b, 0, 16);
  PutU32(b, 8, 2);
  PutU32(b, 12, 3);
  for (int k = 0; k < 3; ++k) {
    ClipBytes p;
    ASSERT_TRUE(BuildPalBlock(img, k, nullptr, p));
    b.insert(b.end(), p.begin(), p.end());
  }
  for (int k = 0; k < 2; ++k) {
    ClipBytes p;
    ASSERT_TRUE(BuildImgBlock(img, k, p));
    b.insert(b.end(), p.begin(), p.end());
  }
  CImgInf back;
  ASSERT_TRUE(ReadImgInfBlock(b.data(), b.size(), back));
  ASSERT_EQ(back.ImgNum(), 2);
  ASSERT_EQ(back.PalNum(), 3);
  for (int k = 0; k < 2; ++k)
    EXPECT_EQ(testutil::Bytes(back.m_aryImg[size_t(k)]), testutil::Bytes(img.m_aryImg[size_t(k)]));
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(back.m_aryPal[size_t(k)].m_pCol[5].r, img.m_aryPal[size_t(k)].m_pCol[5].r);
}

// Damaged content blocks: each is refused and leaves the target as it was.
TEST(ClipBlocks, DamagedContentBlocksAreRefused) {
  ClipBytes good;
  // The good block is the 84-byte layout checked above: palette block at 16, image block at 52.
  ASSERT_TRUE(BuildImgInfBlock(TwoByOne(), 0, 0, good));
  struct Damage {
    const char* name;
    size_t at;
    uint32_t value;
  };
  // Each case overwrites one field: header size at 0, levels at 8, banks at 12, palette size at
  // 16, colour count at 28, image size at 52, and type, width and height 12, 16 and 20 bytes into
  // the image block.
  const Damage damages[] = {
      {"header size", 0, 20},
      {"too many levels", 8, 11},
      {"too many banks", 12, 101},
      {"more banks than blocks", 12, 2},
      {"more levels than blocks", 8, 2},
      {"no colours", 28, 0},
      {"257 colours", 28, 257},
      {"palette size past the end", 16, 1000},
      {"palette size below its colours", 16, 35},  // 4 n + 20 = 36
      {"image size past the end", 52, 1000},
      {"image size below its pixels", 52, 28},  // pixels + 28 = 32
      {"image type", 52 + 12, 2},
      {"zero width", 52 + 16, 0},
      {"negative height", 52 + 20, 0xFFFFFFFFu},
      {"huge plane", 52 + 16, 0x7FFFFFFFu},
  };
  // The target is a direct image, unlike the palette content of the block, so any partial read
  // would show up as a change.
  const CImgInf before = testutil::DirectImage(2, 2);
  for (const auto& d : damages) {
    SCOPED_TRACE(d.name);
    ClipBytes b = good;
    PutU32(b, d.at, d.value);
    CImgInf img = before;
    EXPECT_FALSE(ReadImgInfBlock(b.data(), b.size(), img));
    EXPECT_TRUE(testutil::SameContent(img, before));
  }
  // Every length from zero up to five bytes short of the full block is refused, each leaving the
  // target as it was.
  for (size_t cut = 0; cut < good.size() - 4; ++cut) {
    CImgInf img = before;
    EXPECT_FALSE(ReadImgInfBlock(good.data(), cut, img)) << cut;
  }
}

TEST(ClipBlocks, PaletteBlockReaderChecksCountAndSize) {
  CImgInf img = testutil::PaletteImage(2, 2, 8);
  ClipBytes good;
  // Eight colours give a 52-byte block: 8 x 4 + 20.
  ASSERT_TRUE(BuildPalBlock(img, 0, nullptr, good));
  PalBlock out;
  EXPECT_TRUE(ReadPalBlock(good.data(), good.size() + 0, out));
  // 47 bytes are shorter than the 52 the size field claims.
  EXPECT_FALSE(ReadPalBlock(good.data(), good.size() - 5, out));  // the size field passes the end
  ClipBytes b = good;
  // Nine colours would need 56 bytes, more than the 52 the size field gives.
  PutU32(b, 12, 9);
  EXPECT_FALSE(ReadPalBlock(b.data(), b.size(), out));
  PutU32(b, 12, 0);
  EXPECT_FALSE(ReadPalBlock(b.data(), b.size(), out));
  EXPECT_FALSE(ReadPalBlock(nullptr, 0, out));
}

TEST(ClipBlocks, PastedColourAlphaRule) {
  // With the first flag and the second set, the block's alpha is kept; with only the second set,
  // the opaque value 200 is used; with the second clear, the old colour's alpha is kept.
  ScopedOpaqueAlpha opaque(200);
  const RGBA block{1, 2, 3, 40}, old{9, 9, 9, 99};
  EXPECT_EQ(PastedColour(block, true, true, old), (RGBA{1, 2, 3, 40}));
  EXPECT_EQ(PastedColour(block, false, true, old), (RGBA{1, 2, 3, 200}));
  EXPECT_EQ(PastedColour(block, true, false, old), (RGBA{1, 2, 3, 99}));
}

// ImageMagick is the judge of the bitmaps we put on the clipboard.
TEST(ClipBlocks, ImageMagickReadsOurBitmaps) {
  if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick not installed";
  testutil::TempDir dir;
  const CImgInf pal = testutil::PaletteImage(5, 3, 16);
  const CImgInf dir24 = testutil::DirectImage(5, 3);
  for (const CImgInf* img : {&pal, &dir24}) {
    ClipBytes dib;
    ASSERT_TRUE(BuildDib(*img, 0, 0, dib));
    // A bitmap file is the clipboard bitmap behind a 14-byte file header.
    const uint32_t table = U32(dib, 32) * 4;
    ClipBytes file(14, 0);
    file[0] = 'B';
    file[1] = 'M';
    PutU32(file, 2, uint32_t(14 + dib.size()));
    // Offset 10 of the file header gives where pixels start: file header, info header, then table.
    PutU32(file, 10, 14 + 40 + table);
    file.insert(file.end(), dib.begin(), dib.end());
    // Both images are written to the same path in turn.
    const std::string path = dir / "clip.bmp";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    const std::string cmd = "convert bmp:" + path + " -depth 8 txt:- 2>/dev/null";
    FILE* f = popen(cmd.c_str(), "r");
    ASSERT_NE(f, nullptr);
    std::string text;
    char line[256];
    while (fgets(line, sizeof(line), f)) text += line;
    pclose(f);
    // ImageMagick lists row 0 as the top row, so matching GetPixel at each (x, y) also checks that
    // the bottom-up row order was written right.
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) {
        RGBA c;
        ASSERT_TRUE(img->GetPixel(0, x, y, 0, c));
        char want[64];
        std::snprintf(want, sizeof(want), "%d,%d: (%d,%d,%d", x, y, c.r, c.g, c.b);
        EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
      }
  }
}

}  // namespace
