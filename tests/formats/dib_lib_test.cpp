// The bitmap reader: header checks (including the damaged and hostile headers it must
// refuse), pixel access at every depth, bit fields, RLE decoding, and the model's ReadDib.
#include "formats/dib_lib.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "model/default_colour.h"
#include "model/img_inf.h"
#include "platform/image_budget.h"
#include "support/bmp_builder.h"

namespace {

using testutil::BmpSpec;
using testutil::BuildBmp;
using testutil::PackRows;
using testutil::Pal8Spec;
using testutil::PutU32;

// Every refused parse is also checked to leave no header, index or palette entry behind, so the
// callers only compare the return code.
int Parse(const std::vector<uint8_t>& file) {
  CDibLib dib;
  const int rc = dib.ParseFile(file.data(), file.size());
  if (rc != DIBRC_OK) {
    // A refused bitmap delivers nothing.
    EXPECT_FALSE(dib.IsParsed());
    EXPECT_FALSE(dib.GetIndex(0, 0));
    EXPECT_FALSE(dib.GetPaletteEntry(0));
  }
  return rc;
}

TEST(DibLib, RefusesDamagedAndUnsupportedHeaders) {
  // The decoders' own checks, behind the image budget (which refuses the huge sizes here as
  // too large before them: tests/formats/image_budget_load_test.cpp).
  ScopedMaxImagePixels unlimited(UINT64_MAX);
  struct Case {
    const char* name;
    std::function<void(BmpSpec&)> spec;
    std::function<void(std::vector<uint8_t>&)> bytes;
    int rc;
  } cases[] = {
      {"valid", {}, {}, DIBRC_OK},
      {"not BM", {}, [](auto& b) { b[0] = 'X'; }, DIBRC_UNSUPPORTED},
      {"file size above length", {}, [](auto& b) { PutU32(b, 2, uint32_t(b.size() + 1)); }, DIBRC_DAMAGED},
      {"pixel offset inside the file header", {}, [](auto& b) { PutU32(b, 10, 13); }, DIBRC_DAMAGED},
      {"pixel offset at the length", {}, [](auto& b) { PutU32(b, 10, uint32_t(b.size())); }, DIBRC_DAMAGED},
      // The header area ends at the pixel offset: a table reaching past it is damaged.
      {"table past the pixel offset", {}, [](auto& b) { PutU32(b, 10, 14 + 40 + 1020); }, DIBRC_DAMAGED},
      {"header size 66", [](auto& s) { s.headerSize = 66; }, {}, DIBRC_UNSUPPORTED},
      {"header size 64", [](auto& s) { s.headerSize = 64; }, {}, DIBRC_UNSUPPORTED},
      {"header beyond the area", {}, [](auto& b) { PutU32(b, 10, 14 + 39); }, DIBRC_DAMAGED},
      {"compression 4", [](auto& s) { s.compression = 4; }, {}, DIBRC_UNSUPPORTED},
      {"width 0", [](auto& s) { s.width = 0; }, {}, DIBRC_DAMAGED},
      {"width negative", [](auto& s) { s.width = -4; }, {}, DIBRC_DAMAGED},
      {"height 0", [](auto& s) { s.height = 0; }, {}, DIBRC_DAMAGED},
      {"height INT_MIN", [](auto& s) { s.height = INT32_MIN; }, {}, DIBRC_DAMAGED},
      {"too large for a plane", [](auto& s) { s.width = 30000, s.height = 30000; }, {}, DIBRC_UNSUPPORTED},
      {"stride overflow", [](auto& s) { s.width = INT32_MAX, s.height = 1; }, {}, DIBRC_UNSUPPORTED},
      {"planes 2", [](auto& s) { s.planes = 2; }, {}, DIBRC_DAMAGED},
      {"bit count 0", [](auto& s) { s.bits = 0; }, {}, DIBRC_UNSUPPORTED},
      {"bit count 3", [](auto& s) { s.bits = 3; }, {}, DIBRC_UNSUPPORTED},
      {"bit count 12", [](auto& s) { s.bits = 12; }, {}, DIBRC_UNSUPPORTED},
      {"bit count 33", [](auto& s) { s.bits = 33; }, {}, DIBRC_UNSUPPORTED},
      {"bit count 64", [](auto& s) { s.bits = 64; }, {}, DIBRC_UNSUPPORTED},
      {"colour count 65535", [](auto& s) { s.colourCount = 65535; }, {}, DIBRC_DAMAGED},
      {"colour count 2^30", [](auto& s) { s.colourCount = 1u << 30; }, {}, DIBRC_DAMAGED},
      {"image size above the pixels", [](auto& s) { s.imageSize = 13; }, {}, DIBRC_DAMAGED},
      // An image size below stride x height is no licence to read rows that are not there.
      {"rows missing, small image size",
       [](auto& s) { s.pixels.resize(8), s.imageSize = 8; },
       {},
       DIBRC_DAMAGED},
      {"rows missing", [](auto& s) { s.pixels.resize(11); }, {}, DIBRC_DAMAGED},
      {"top-down RLE", [](auto& s) { s.compression = 1, s.height = -3; }, {}, DIBRC_DAMAGED},
      {"RLE8 at 4 bits", [](auto& s) { s.compression = 1, s.bits = 4; }, {}, DIBRC_DAMAGED},
      {"RLE4 at 8 bits", [](auto& s) { s.compression = 2; }, {}, DIBRC_DAMAGED},
      {"bit fields at 8 bits", [](auto& s) { s.compression = 3; }, {}, DIBRC_UNSUPPORTED},
      {"tiny file", {}, [](auto& b) { b.resize(13); }, DIBRC_DAMAGED},
  };
  // Each case starts from the 8-bit palette bitmap; spec edits run before building and byte edits
  // after, so byte edits can break fields the builder would keep consistent. For example, "table
  // past the pixel offset" sets the offset to 14 + 40 + 1020 = 1074, while the 256-entry table
  // ends at 1078.
  for (const auto& c : cases) {
    BmpSpec spec = Pal8Spec();
    if (c.spec) c.spec(spec);
    std::vector<uint8_t> file = BuildBmp(spec);
    if (c.bytes) c.bytes(file);
    EXPECT_EQ(Parse(file), c.rc) << c.name;
  }
  CDibLib dib;
  // A null buffer gives DIBRC_NOINPUT whatever length is claimed.
  EXPECT_EQ(dib.ParseFile(nullptr, 100), DIBRC_NOINPUT);
  EXPECT_EQ(dib.ParseInfo(nullptr, 100, nullptr, 0), DIBRC_NOINPUT);
}

TEST(DibLib, BitFieldMasks) {
  struct Case {
    std::vector<uint32_t> masks;
    int rc;
  } cases[] = {
      {{0xF800, 0x07E0, 0x001F}, DIBRC_OK},
      {{0x0F00, 0x00F0, 0x000F}, DIBRC_OK},
      {{0xFF80, 0x007E, 0x0001}, DIBRC_UNSUPPORTED},  // a run of 9 bits
      {{0xF00F, 0x0F00, 0x00F0}, DIBRC_UNSUPPORTED},  // not one run
      {{0, 0, 0}, DIBRC_OK},                          // the defaults
  };
  // The accepted masks are single runs of at most 8 bits; all zeros selects the default masks.
  for (const auto& c : cases) {
    BmpSpec s;
    s.bits = 16;
    s.compression = 3;
    s.masks = c.masks;
    s.pixels = PackRows(4, 3, 16, false, [](int x, int y) { return uint32_t(x * 999 + y); });
    // Pixel values are arbitrary; only the mask layout decides the result.
    EXPECT_EQ(Parse(BuildBmp(s)), c.rc) << std::hex << c.masks[0];
  }
  // The three masks of a 40-byte header must lie inside the header area.
  BmpSpec s;
  s.bits = 16;
  s.compression = 3;
  s.pixels = PackRows(4, 3, 16, false, [](int, int) { return 0u; });
  // With masks left empty, the header area has no room for the three masks, which is reported as
  // damage rather than as an unsupported layout.
  EXPECT_EQ(Parse(BuildBmp(s)), DIBRC_DAMAGED);
}

TEST(DibLib, MasksInsideTheInfoHeader) {
  // The 52- and 56-byte headers carry their masks at offset 40, for files and for the
  // clipboard's packed bitmaps alike.
  struct Case {
    uint32_t headerSize;
    int bits;
    std::vector<uint32_t> masks;
    uint32_t pixel;
    RGBA want;
    bool alpha;
  } cases[] = {
      {52, 32, {0x000000FF, 0x0000FF00, 0x00FF0000}, 0xCC112233, {0x33, 0x22, 0x11, 0}, false},
      {56, 32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, 0x80112233, {0x11, 0x22, 0x33, 0x80}, true},
      {56, 32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0}, 0x80112233, {0x11, 0x22, 0x33, 0}, false},
      {56, 16, {0x0F00, 0x00F0, 0x000F, 0xF000}, 0x7A5F, {0xAA, 0x55, 0xFF, 0x77}, true},
      {52, 16, {0xF800, 0x07E0, 0x001F}, 0xFFFF, {255, 255, 255, 0}, false},
      {56, 32, {0, 0, 0, 0}, 0x00112233, {0x11, 0x22, 0x33, 0}, false},  // the defaults
  };
  // The 52-byte header has no alpha mask, so the 0xCC top byte is dropped. In the 4-4-4-4 case,
  // 0x7A5F splits into the nibbles A=7, R=A, G=5 and B=F, and each nibble is replicated to a byte:
  // 0x77, 0xAA, 0x55, 0xFF.
  for (const auto& c : cases) {
    BmpSpec s;
    s.headerSize = c.headerSize;
    s.width = 2, s.height = 2, s.bits = uint16_t(c.bits), s.compression = 3;
    s.masks = c.masks;
    s.pixels = PackRows(2, 2, c.bits, false, [&](int x, int y) { return x == 1 && y == 1 ? c.pixel : 0u; });
    const auto file = BuildBmp(s);
    CDibLib dib;
    for (bool clipboard : {false, true}) {
      // Skipping the 14-byte file header gives the clipboard's packed form of the same bitmap.
      const int rc = clipboard ? dib.ParseInfo(file.data() + 14, file.size() - 14, nullptr, 0)
                               : dib.ParseFile(file.data(), file.size());
      ASSERT_EQ(rc, DIBRC_OK) << c.headerSize << " clipboard " << clipboard;
      EXPECT_EQ(dib.HeaderKind(), int(c.headerSize));
      EXPECT_EQ(dib.HasAlpha(), c.alpha) << c.headerSize << " " << std::hex << c.pixel;
      EXPECT_EQ(dib.GetPixel(1, 1), c.want) << c.headerSize << " " << std::hex << c.pixel;
    }
  }
  // A header area too short for the 56 bytes is damaged; other sizes between stay unknown.
  BmpSpec s;
  s.headerSize = 56, s.bits = 32, s.compression = 3;
  s.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
  s.pixels = PackRows(4, 3, 32, false, [](int, int) { return 0u; });
  auto file = BuildBmp(s);
  // A pixel offset of 14 + 54 = 68 leaves the 56-byte header two bytes short of its end at 70.
  PutU32(file, 10, 14 + 54);
  EXPECT_EQ(Parse(file), DIBRC_DAMAGED);
  s.headerSize = 60;
  // 60 bytes is no known header size, so it is unsupported rather than damaged.
  EXPECT_EQ(Parse(BuildBmp(s)), DIBRC_UNSUPPORTED);
}

TEST(DibLib, ColourTableIsBoundedTo256Entries) {
  BmpSpec s = Pal8Spec();
  s.table = testutil::GreyishTable(300);
  // 300 entries are declared and present, but only 256 are kept, and the reported colour count is
  // capped the same way.
  s.colourCount = 300;
  const auto file = BuildBmp(s);
  CDibLib dib;
  ASSERT_EQ(dib.ParseFile(file.data(), file.size()), DIBRC_OK);
  EXPECT_EQ(dib.ColourTableEntries(), 256);
  EXPECT_EQ(dib.DibColourCount(), 256);
  EXPECT_FALSE(dib.GetPaletteEntry(256));
  // The third byte of each greyish entry is 3 * i stored in a uint8_t, so entry 255 holds 765
  // truncated to 253.
  EXPECT_EQ(*dib.GetPaletteEntry(255), (RGBA{255, 0, uint8_t(255 * 3), 0}));
}

TEST(DibLib, PixelsAtEveryDepthAndOrientation) {
  // Every depth is read back in both row orders, comparing each index with the value packed for
  // it.
  for (int bits : {1, 2, 4, 8, 16, 24, 32}) {
    for (bool topDown : {false, true}) {
      const int w = 13, h = 5;
      // For 32 bits the full mask is written out, since shifting 1u by 32 is undefined.
      const uint32_t top = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
      auto value = [top](int x, int y) { return uint32_t(x * 2654435761u + y * 40503u) & top; };
      BmpSpec s;
      s.width = w;
      // A negative height marks the top-down orientation.
      s.height = topDown ? -h : h;
      s.bits = uint16_t(bits);
      if (bits <= 8) s.table = testutil::GreyishTable(1 << bits);
      s.pixels = PackRows(w, h, bits, topDown, value);
      const auto file = BuildBmp(s);
      CDibLib dib;
      ASSERT_EQ(dib.ParseFile(file.data(), file.size()), DIBRC_OK) << bits;
      EXPECT_EQ(dib.IsTopDown(), topDown);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          ASSERT_EQ(dib.GetIndex(x, y), value(x, y)) << bits << " " << x << "," << y;
      // Reads one past either edge, or at a negative coordinate, deliver nothing.
      EXPECT_FALSE(dib.GetIndex(w, 0));
      EXPECT_FALSE(dib.GetIndex(0, h));
      EXPECT_FALSE(dib.GetIndex(-1, 0));
    }
  }
}

TEST(DibLib, ColoursFromTablesMasksAndBytes) {
  {
    // 24 bits: B, G, R bytes; alpha 0.
    BmpSpec s;
    s.width = 1, s.height = 1, s.bits = 24;
    // The fourth byte pads the 3-byte row to a multiple of four.
    s.pixels = {0x10, 0x20, 0x30, 0};
    const auto f = BuildBmp(s);
    CDibLib dib;
    ASSERT_EQ(dib.ParseFile(f.data(), f.size()), DIBRC_OK);
    EXPECT_EQ(*dib.GetPixel(0, 0), (RGBA{0x30, 0x20, 0x10, 0}));
    EXPECT_FALSE(dib.HasAlpha());
  }
  {
    // 32 bits without bit fields: the fourth byte is not alpha.
    BmpSpec s;
    s.width = 1, s.height = 1, s.bits = 32;
    s.pixels = {0x10, 0x20, 0x30, 0x80};
    const auto f = BuildBmp(s);
    CDibLib dib;
    ASSERT_EQ(dib.ParseFile(f.data(), f.size()), DIBRC_OK);
    EXPECT_EQ(*dib.GetPixel(0, 0), (RGBA{0x30, 0x20, 0x10, 0}));
    EXPECT_FALSE(dib.HasAlpha());
  }
  {
    // 5-6-5: a 5-bit 31 becomes 255, a 6-bit 32 becomes 130 (bit replication).
    BmpSpec s;
    s.width = 2, s.height = 1, s.bits = 16, s.compression = 3;
    s.masks = {0xF800, 0x07E0, 0x001F};
    s.pixels =
        PackRows(2, 1, 16, false, [](int x, int) { return x == 0 ? 0xF800u | (32u << 5) | 1u : 0x001Fu; });
    const auto f = BuildBmp(s);
    CDibLib dib;
    ASSERT_EQ(dib.ParseFile(f.data(), f.size()), DIBRC_OK);
    EXPECT_EQ(*dib.GetPixel(0, 0), (RGBA{255, 130, 8, 0}));
    EXPECT_EQ(*dib.GetPixel(1, 0), (RGBA{0, 0, 255, 0}));
  }
  {
    // 16 bits default masks 5-5-5; the top bit is ignored.
    BmpSpec s;
    s.width = 1, s.height = 1, s.bits = 16;
    // Green 16 expands as 16 << 3 | 16 >> 2 = 132; the set top bit does not reach any channel.
    s.pixels = PackRows(1, 1, 16, false, [](int, int) { return 0x8000u | (31u << 10) | (16u << 5); });
    const auto f = BuildBmp(s);
    CDibLib dib;
    ASSERT_EQ(dib.ParseFile(f.data(), f.size()), DIBRC_OK);
    EXPECT_EQ(*dib.GetPixel(0, 0), (RGBA{255, 132, 0, 0}));
  }
  {
    // V4 with an alpha mask: alpha flag and alpha values.
    BmpSpec s;
    // The 108-byte header carries the alpha mask, which is what turns HasAlpha on.
    s.headerSize = 108, s.width = 1, s.height = 1, s.bits = 32, s.compression = 3;
    s.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    s.pixels = {0x10, 0x20, 0x30, 0x80};
    const auto f = BuildBmp(s);
    CDibLib dib;
    ASSERT_EQ(dib.ParseFile(f.data(), f.size()), DIBRC_OK);
    EXPECT_TRUE(dib.HasAlpha());
    EXPECT_EQ(*dib.GetPixel(0, 0), (RGBA{0x30, 0x20, 0x10, 0x80}));
  }
  {
    // OS/2: 3-byte entries, 2^bits of them.
    BmpSpec s;
    s.headerSize = 12, s.width = 2, s.height = 1, s.bits = 4;
    s.table = testutil::GreyishTable(16, 3);
    // 0x5A holds index 5 in its high nibble for pixel 0 and index 10 in its low nibble for pixel
    // 1.
    s.pixels = {0x5A, 0, 0, 0};
    const auto f = BuildBmp(s);
    CDibLib dib;
    ASSERT_EQ(dib.ParseFile(f.data(), f.size()), DIBRC_OK);
    EXPECT_EQ(dib.ColourTableEntries(), 16);
    EXPECT_EQ(*dib.GetPixel(0, 0), (RGBA{5, 250, 15, 0}));
    EXPECT_EQ(*dib.GetPixel(1, 0), (RGBA{10, 245, 30, 0}));
  }
}

// RLE data of a w x h bitmap; the rows of `expect` are from the top.
struct RleCase {
  const char* name;
  int bits;
  int width, height;
  std::vector<uint8_t> data;
  int rc;
  std::vector<std::vector<uint8_t>> expect;
};

TEST(DibLib, RunLengthDecoding) {
  // In the first case, the literal's trailing 0 pads it to an even length. The end-of-line moves
  // to row 1, column 0, and the delta then lands on row 2, column 1, leaving the middle row zero.
  // Data that ends early, or data after the last row, simply ends decoding; a write that would
  // land outside the rows is damage.
  const RleCase cases[] = {
      {"rle8 runs, literal, end of line, delta",
       8,
       6,
       3,
       {3, 7, 0, 3, 1, 2, 3, 0, 0, 0,  // bottom row: 7 7 7 1 2 3
        0, 2, 1, 1,                    // delta: x + 1, y + 1
        2, 9, 0, 1},                   // top row: 0 9 9
       DIBRC_OK,
       {{0, 9, 9, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {7, 7, 7, 1, 2, 3}}},
      {"rle8 stops at the end of the data", 8, 2, 2, {2, 5}, DIBRC_OK, {{0, 0}, {5, 5}}},
      {"rle8 stops after the last row", 8, 1, 1, {1, 4, 0, 0, 9, 9}, DIBRC_OK, {{4}}},
      {"rle4 runs and literal",
       4,
       5,
       2,
       {5, 0x12, 0, 0, 0, 3, 0xAB, 0xC0, 0, 1},
       DIBRC_OK,
       {{10, 11, 12, 0, 0}, {1, 2, 1, 2, 1}}},
      {"rle8 run past the row", 8, 2, 2, {9, 1}, DIBRC_DAMAGED, {}},
      {"rle8 literal past the data", 8, 8, 1, {0, 5, 1, 2}, DIBRC_DAMAGED, {}},
      {"rle8 delta past the bitmap", 8, 4, 2, {0, 2, 0, 5}, DIBRC_DAMAGED, {}},
      {"rle8 delta cut short", 8, 4, 2, {0, 2, 1}, DIBRC_DAMAGED, {}},
      {"rle8 rows past the height", 8, 2, 1, {0, 0, 2, 3}, DIBRC_OK, {{0, 0}}},
      {"rle8 write after delta to the end", 8, 2, 1, {0, 2, 0, 1, 1, 3}, DIBRC_DAMAGED, {}},
      {"rle4 run past the row", 4, 3, 1, {12, 0x11}, DIBRC_DAMAGED, {}},
      {"rle4 literal past the data", 4, 8, 1, {0, 8, 0x12}, DIBRC_DAMAGED, {}},
  };
  for (const auto& c : cases) {
    BmpSpec s;
    s.width = c.width;
    s.height = c.height;
    s.bits = uint16_t(c.bits);
    s.compression = c.bits == 8 ? 1 : 2;
    s.table = testutil::GreyishTable(1 << c.bits);
    s.pixels = c.data;
    while (s.pixels.size() < 4) s.pixels.push_back(0);  // at least 4 pixel bytes
    s.imageSize = uint32_t(c.data.size());
    const auto f = BuildBmp(s);
    CDibLib dib;
    ASSERT_EQ(dib.ParseFile(f.data(), f.size()), DIBRC_OK) << c.name;
    EXPECT_TRUE(dib.IsCompressed());
    // A compressed bitmap yields no indices until Decompress has run.
    EXPECT_FALSE(dib.GetIndex(0, 0)) << "no pixels before decompression";
    ASSERT_EQ(dib.Decompress(), c.rc) << c.name;
    if (c.rc != DIBRC_OK) continue;
    EXPECT_FALSE(dib.IsCompressed());
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        EXPECT_EQ(dib.GetIndex(x, y), c.expect[size_t(y)][size_t(x)]) << c.name << " " << x << "," << y;
  }
}

TEST(DibLib, HugeRunLengthBitmapFromFewBytesIsRefused) {
  BmpSpec s;
  s.width = 20000;
  s.height = 20000;
  s.bits = 8;
  s.compression = 1;
  s.table = testutil::GreyishTable(256);
  s.pixels = {0, 1, 0, 0};
  // 20000 by 20000 is refused as too large before any decoding, hence DIBRC_NOINPUT.
  EXPECT_EQ(Parse(BuildBmp(s)), DIBRC_NOINPUT);  // beyond the image budget: too large
  s.width = 16000;  // within the budget, but far more than the data can fill
  s.height = 16000;
  // 16000 by 16000 fits the budget but would be 256 MB decoded from four bytes of data, so it is
  // refused as unsupported.
  EXPECT_EQ(Parse(BuildBmp(s)), DIBRC_UNSUPPORTED);
  s.width = 1000;  // 1 MB decoded: fine
  s.height = 1000;
  EXPECT_EQ(Parse(BuildBmp(s)), DIBRC_OK);
}

TEST(DibLib, HeadOnlyParsesWithoutPixels) {
  BmpSpec s = Pal8Spec(600, 10);
  const auto file = BuildBmp(s);
  CDibLib dib;
  // ParseHead reads the header and table only, so no pixel index is delivered even with 2048 bytes
  // held.
  ASSERT_EQ(dib.ParseHead(file.data(), 2048), DIBRC_OK);
  EXPECT_EQ(dib.Width(), 600);
  EXPECT_FALSE(dib.GetIndex(0, 0));
  // A table that reaches past the head: entries beyond the bytes held are not delivered.
  BmpSpec big = Pal8Spec();
  big.gap = 5000;
  const auto gapped = BuildBmp(big);
  // With 100 bytes held, the table starts at byte 54, so 46 bytes hold entries 0 to 10 whole and
  // entry 11 in part; entry 20 is absent.
  ASSERT_EQ(dib.ParseHead(gapped.data(), 100), DIBRC_OK);
  EXPECT_TRUE(dib.GetPaletteEntry(0));  // header bytes 40..43 of the 86 held
  EXPECT_TRUE(dib.GetPaletteEntry(10));
  EXPECT_FALSE(dib.GetPaletteEntry(20));
  // 13 bytes cannot hold the 14-byte file header.
  EXPECT_EQ(dib.ParseHead(gapped.data(), 13), DIBRC_DAMAGED);
}

TEST(DibLib, PackedInfoWithPixelsAfterTheTable) {
  // The clipboard form: header, table and pixels in one block.
  const auto file = BuildBmp(Pal8Spec());
  CDibLib dib;
  ASSERT_EQ(dib.ParseInfo(file.data() + 14, file.size() - 14, nullptr, 0), DIBRC_OK);
  // Pal8Spec's pixel at (x, y) holds x + 16y, so (3, 2) gives 35.
  EXPECT_EQ(dib.GetIndex(3, 2), 3u + 32u);
  // Pixels cut short inside the block.
  EXPECT_EQ(dib.ParseInfo(file.data() + 14, file.size() - 14 - 2, nullptr, 0), DIBRC_DAMAGED);
}

TEST(DibLib, ModelReadsParsedBitmap) {
  // Within this scope the model gives palette colours alpha 255, although the bitmap's table
  // carries 0.
  ScopedOpaqueAlpha opaque(255);
  const auto file = BuildBmp(Pal8Spec());
  CDibLib dib;
  ASSERT_EQ(dib.ParseFile(file.data(), file.size()), DIBRC_OK);
  CImgInf img;
  ASSERT_TRUE(img.ReadDib(dib));
  ASSERT_EQ(img.ImgNum(), 1);
  ASSERT_EQ(img.PalNum(), 1);
  EXPECT_EQ(img.m_aryImg[0].Cell(2, 1)[0], 2 + 16);
  EXPECT_EQ(img.m_aryPal[0].m_pCol[7], (RGBA{7, 248, 21, 255}));
}

TEST(DibLib, LoadFileErrors) {
  CDibLib dib;
  // A missing file is reported as DIBRC_FILE, apart from the parse codes.
  EXPECT_EQ(dib.LoadFile("/nonexistent/quovex/file.bmp"), DIBRC_FILE);
}

}  // namespace
