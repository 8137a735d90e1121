// The export saver's encoders on hand-computed examples: colour formats, index packing in both
// bit orders, symbol names, the binary container, every tile layout on one 8 x 8 tile, and a
// tile set of repeated and mirrored tiles whose map rebuilds the picture.
#include "formats/export_encode.h"

#include <gtest/gtest.h>

#include "formats/export_tiles.h"

namespace {

using namespace exporter;
using Bytes = std::vector<uint8_t>;

Picture Indexed(int w, int h, const Bytes& indices, int entries) {
  Picture p;
  p.width = w;
  p.height = h;
  p.indexed = true;
  p.pixels = indices;
  p.entries = entries;
  p.banks.push_back(Bytes(size_t(entries) * 4, 0));
  return p;
}

TEST(ExportEncode, ColourFormatsOfOneColour) {
  // R 0xF8 (11111), G 0x84 (100001), B 0x18 (00011), A 0xA0.
  const uint8_t c[4] = {0xF8, 0x84, 0x18, 0xA0};
  struct Case {
    int colour;
    Bytes want;
  } cases[] = {
      {kRgb565Le, {0x23, 0xFC}},                               // 11111 100001 00011 = 0xFC23
      {kRgb565Be, {0xFC, 0x23}},     {kBgr555, {0x1F, 0x0E}},  // 0 00011 10000 11111 = 0x0E1F
      {kRgb888, {0xF8, 0x84, 0x18}}, {kArgb8888, {0x18, 0x84, 0xF8, 0xA0}},
      {kArgb4444, {0x81, 0xAF}},  // A A, R F, G 8, B 1 = 0xAF81
  };
  for (const auto& k : cases) {
    Bytes out;
    AppendColour(out, c, k.colour);
    EXPECT_EQ(out, k.want) << k.colour;
    EXPECT_EQ(int(out.size()), ColourBytes(k.colour));
  }
}

TEST(ExportEncode, PackingInBothBitOrders) {
  // 5 x 2 picture; rows start on a new byte.
  const Picture p = Indexed(5, 2, {1, 0, 1, 1, 0, 0, 1, 1, 0, 1}, 2);
  EXPECT_EQ(PackIndices(p, 1, false), (Bytes{0xB0, 0x68}));  // 10110... / 01101...
  EXPECT_EQ(PackIndices(p, 1, true), (Bytes{0x0D, 0x16}));
  const Picture q = Indexed(3, 1, {1, 2, 3}, 4);
  EXPECT_EQ(PackIndices(q, 2, false), (Bytes{0x6C}));  // 01 10 11 00
  EXPECT_EQ(PackIndices(q, 2, true), (Bytes{0x39}));   // 00 11 10 01
  EXPECT_EQ(PackIndices(q, 4, false), (Bytes{0x12, 0x30}));
  EXPECT_EQ(PackIndices(q, 4, true), (Bytes{0x21, 0x03}));
  EXPECT_EQ(PackIndices(q, 8, false), (Bytes{1, 2, 3}));
  const int fewest[][2] = {{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 4}, {16, 4}, {17, 8}, {256, 8}};
  for (const auto& f : fewest) EXPECT_EQ(FewestBits(f[0]), f[1]) << f[0];
}

TEST(ExportEncode, SymbolNames) {
  const char* cases[][2] = {
      {"logo", "logo"},   {"my-logo 2", "my_logo_2"}, {"2x", "img_2x"},          {"", "img_"},
      {"int", "img_int"}, {"_x", "img__x"},           {"Bild\xC3\xA4", "Bild__"}};
  for (const auto& c : cases) EXPECT_EQ(SymbolName(c[0]), c[1]) << c[0];
}

TEST(ExportEncode, BinContainerHeader) {
  BinHeader h;
  h.width = 0x0102;
  h.height = 3;
  h.kind = 2;
  h.bits = 4;
  h.flags = 1;
  h.colour = kBgr555;
  h.banks = 2;
  h.entries = 16;
  h.tileLayout = kPlanar4;
  const Bytes out = BinContainer(h, {1, 2, 3}, {4, 5}, {6});
  ASSERT_EQ(out.size(), 48u + 6);
  const Bytes head(out.begin(), out.begin() + 48);
  const Bytes want = {'Q', 'V', 'X', 'B', 1,  0, 48, 0, 0x02, 0x01, 3, 0, 2,  4, 1, 2,
                      2,   0,   16,  0,   48, 0, 0,  0, 3,    0,    0, 0, 51, 0, 0, 0,
                      2,   0,   0,   0,   53, 0, 0,  0, 1,    0,    0, 0, 3,  0, 0, 0};
  EXPECT_EQ(head, want);
  EXPECT_EQ(Bytes(out.begin() + 48, out.end()), (Bytes{1, 2, 3, 4, 5, 6}));
}

// The hand-computed tile: row y holds the indices (y + x) & 15 for x = 0..7.
TEST(ExportTiles, EachLayoutOfOneTile) {
  uint8_t px[64];
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) px[y * 8 + x] = uint8_t((y + x) & 15);
  // Linear 4: low nibble = left pixel. Row 0: 0 1 2 3 4 5 6 7 -> 10 32 54 76.
  const Bytes l4 = EncodeTile(px, kLinear4);
  ASSERT_EQ(l4.size(), 32u);
  EXPECT_EQ(Bytes(l4.begin(), l4.begin() + 4), (Bytes{0x10, 0x32, 0x54, 0x76}));
  EXPECT_EQ(Bytes(l4.end() - 4, l4.end()), (Bytes{0x87, 0xA9, 0xCB, 0xED}));  // row 7: 7..14
  const Bytes l8 = EncodeTile(px, kLinear8);
  EXPECT_EQ(l8, Bytes(px, px + 64));
  // Planar 2 of indices & 3: row 0 = 0 1 2 3 0 1 2 3: plane 0 = 01010101, plane 1 = 00110011.
  uint8_t two[64];
  for (int i = 0; i < 64; ++i) two[i] = px[i] & 3;
  const Bytes p2 = EncodeTile(two, kPlanar2);
  ASSERT_EQ(p2.size(), 16u);
  EXPECT_EQ(Bytes(p2.begin(), p2.begin() + 4), (Bytes{0x55, 0x33, 0xAA, 0x66}));  // row 1: 1 2 3 0 ...
  // Planar 4: rows 0..7 of planes 0/1, then rows 0..7 of planes 2/3. Row 0: 0..7 -> plane 2 = 00001111.
  const Bytes p4 = EncodeTile(px, kPlanar4);
  ASSERT_EQ(p4.size(), 32u);
  EXPECT_EQ(Bytes(p4.begin(), p4.begin() + 2), (Bytes{0x55, 0x33}));
  EXPECT_EQ(Bytes(p4.begin() + 16, p4.begin() + 18), (Bytes{0x0F, 0x00}));
  // Row 7: 7..14: plane 2 = 10000111 (7 and 12..14 have bit 2), plane 3 = 01111111.
  EXPECT_EQ(Bytes(p4.end() - 2, p4.end()), (Bytes{0x87, 0x7F}));
}

// A tile read back from a map entry: the stored tile, flipped as the entry says, in the
// palette group the entry names.
int Rebuilt(const TileSet& set, uint16_t entry, int x, int y, int bits) {
  const auto& t = set.tiles[entry & 0x3FF];
  const int sx = (entry & kMapHFlip) ? 7 - x : x;
  const int sy = (entry & kMapVFlip) ? 7 - y : y;
  return t[size_t(sy * 8 + sx)] + ((entry >> 12) << bits);
}

TEST(ExportTiles, RepeatedAndMirroredTilesGiveTheMinimalSetAndAnExactMap) {
  // An asymmetric tile A (index y*2 + (x > y)), its mirrors, a repeat, a second tile B and A
  // in palette group 1 (indices + 16): 4 x 2 tiles.
  auto a = [](int x, int y) { return (y * 2 + (x > y ? 1 : 0)) & 15; };
  auto b = [](int x, int y) { return (x * y) % 7; };
  struct Place {
    int kind;  // 0 A, 1 A h-flipped, 2 A v-flipped, 3 A both, 4 B, 5 A in group 1
  } places[8] = {{0}, {1}, {2}, {3}, {0}, {4}, {5}, {4}};
  Bytes indices(32 * 16);
  for (int t = 0; t < 8; ++t)
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        const int k = places[t].kind;
        int v = k == 4 ? b(x, y) : a((k == 1 || k == 3) ? 7 - x : x, (k == 2 || k == 3) ? 7 - y : y);
        if (k == 5) v += 16;
        indices[size_t((t / 4 * 8 + y) * 32 + t % 4 * 8 + x)] = uint8_t(v);
      }
  const Picture p = Indexed(32, 16, indices, 32);
  TileSet set;
  std::string error;
  ASSERT_TRUE(BuildTiles(p, kLinear4, true, set, error)) << error;
  EXPECT_EQ(set.tiles.size(), 2u);
  ASSERT_EQ(set.map.size(), 8u);
  EXPECT_EQ(set.map[1], 0 | kMapHFlip);
  EXPECT_EQ(set.map[2], 0 | kMapVFlip);
  EXPECT_EQ(set.map[3], 0 | kMapHFlip | kMapVFlip);
  EXPECT_EQ(set.map[6], 0x1000);
  for (int t = 0; t < 8; ++t)
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        ASSERT_EQ(Rebuilt(set, set.map[size_t(t)], x, y, 4), p.Index(t % 4 * 8 + x, t / 4 * 8 + y)) << t;
  // Without merging mirrors the flipped tiles are tiles of their own.
  ASSERT_TRUE(BuildTiles(p, kLinear4, false, set, error));
  EXPECT_EQ(set.tiles.size(), 5u);
  // The map as stored: little-endian 16-bit entries.
  EXPECT_EQ(EncodeMap(set).size(), 16u);
}

TEST(ExportTiles, RefusesWhatTilesCannotHold) {
  std::string error;
  TileSet set;
  EXPECT_FALSE(BuildTiles(Indexed(12, 8, Bytes(96, 0), 2), kLinear4, true, set, error));
  EXPECT_NE(error.find("8 の倍数"), std::string::npos) << error;
  Bytes mixed(64, 0);
  mixed[63] = 17;  // group 1 in a tile of group 0
  EXPECT_FALSE(BuildTiles(Indexed(8, 8, mixed, 32), kLinear4, true, set, error));
  EXPECT_NE(error.find("パレット 0 と 1"), std::string::npos) << error;
  EXPECT_FALSE(BuildTiles(Indexed(8, 8, Bytes(64, 70), 71), kPlanar2, true, set, error));  // group 17
  EXPECT_NE(error.find("パレット 0～15"), std::string::npos) << error;
  Picture direct = Indexed(8, 8, Bytes(64 * 4, 0), 0);
  direct.indexed = false;
  EXPECT_FALSE(BuildTiles(direct, kLinear8, true, set, error));
  EXPECT_NE(error.find("ダイレクトカラー"), std::string::npos) << error;
  // 1025 different tiles at 8 bits: one column of tiles each with its own first pixel value.
  Bytes many(size_t(8 * 8 * 1025), 0);
  for (int t = 0; t < 1025; ++t) {
    many[size_t(t * 64)] = uint8_t(t & 0xFF);
    many[size_t(t * 64 + 1)] = uint8_t(t >> 8);
  }
  EXPECT_FALSE(BuildTiles(Indexed(8, 8 * 1025, many, 256), kLinear8, false, set, error));
  EXPECT_NE(error.find("1024"), std::string::npos) << error;
}

}  // namespace
