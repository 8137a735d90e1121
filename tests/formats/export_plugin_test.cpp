// The export saver through the plug-in manager: the C it writes compiles with
// gcc -Wall -Wextra -Werror and, linked with a small program written here, prints its arrays
// back; an independent decoder (from the public descriptions of the formats: packed indices,
// RGB565, LVGL v8 and v9 image descriptors, 8 x 8 tiles with a map) turns them into pixels
// and palettes that must equal the source image's. Also the binaries with their side files
// or header, the refusals of what a target cannot hold, and the settings exchange.
#include "formats/export_plugin.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "codec_test_util.h"
#include "formats/host_result.h"
#include "formats/plugin_manager.h"
#include "formats/save_companions.h"
#include "settings/prof_sect.h"
#include "settings/profile.h"
#include "support/image_builders.h"
#include "support/scripted_messages.h"
#include "support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;
using codectest::Quote;

// Runs a shell command with its error output in `out`; true when it exited with 0.
bool Shell(const std::string& cmd, std::vector<uint8_t>* out) {
  return codectest::Run("(" + cmd + ") 2>&1", out);
}

// ---- An independent reading of the formats ---------------------------------------------

// Index (x, y) of rows packed at `bits`, each row on a new byte, first pixel high or low.
int Unpack(const Bytes& data, size_t offset, int width, int bits, bool lsbFirst, int x, int y) {
  const size_t stride = size_t((width * bits + 7) / 8);
  const size_t bit = size_t(x) * size_t(bits);
  const uint8_t byte = data.at(offset + size_t(y) * stride + bit / 8);
  const int shift = lsbFirst ? int(bit % 8) : 8 - bits - int(bit % 8);
  return (byte >> shift) & ((1 << bits) - 1);
}

struct Rgba {
  int r, g, b, a;
  bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};
std::ostream& operator<<(std::ostream& os, const Rgba& c) {
  return os << "(" << c.r << "," << c.g << "," << c.b << "," << c.a << ")";
}

// RGB565 read as a 16-bit little-endian value: 5 bits red at the top, 6 green, 5 blue.
Rgba From565(const Bytes& d, size_t at) {
  const int v = d.at(at) | (d.at(at + 1) << 8);
  return {v >> 11, (v >> 5) & 63, v & 31, 255};
}
Rgba To565(Rgba c) { return {c.r >> 3, c.g >> 2, c.b >> 3, 255}; }
// 32-bit B, G, R, A.
Rgba FromBgra(const Bytes& d, size_t at) { return {d.at(at + 2), d.at(at + 1), d.at(at), d.at(at + 3)}; }

// The source's colour of pixel (x, y) (bank `bank` for a palette image).
Rgba Source(const CImgInf& img, int x, int y, int bank = 0) {
  const CImgDatIf& p = img.m_aryImg[0];
  const uint8_t* c = p.Cell(x, y);
  if (p.m_nType == IMGTYPE_IDX) {
    const RGBA& e = img.m_aryPal[size_t(bank)].m_pCol[c[0]];
    return {e.r, e.g, e.b, e.a};
  }
  return {c[0], c[1], c[2], c[3]};
}
int SourceIndex(const CImgInf& img, int x, int y) { return img.m_aryImg[0].Cell(x, y)[0]; }

// ---- The fixture -----------------------------------------------------------------------

class ExportSaver : public ::testing::Test {
 protected:
  void SetUp() override {
    host.profile = &profile;
    ASSERT_EQ(mng.Scan({&kExportPlugin}, &host), 1);
    saver = mng.FindBuiltinProcess(kExportSaverId);
    binSaver = mng.FindBuiltinProcess(kExportBinSaverId);
    ASSERT_GE(saver, 0);
    ASSERT_GE(binSaver, 0);
  }
  void Set(const char* key, int value) { root.SetInt(kExportSection, key, value); }
  // Saves through the saver of the extension: C source or raw binary.
  int Save(const std::string& name, const CImgInf& img) {
    const bool bin = name.size() > 4 && name.compare(name.size() - 4, 4, ".bin") == 0;
    return mng.Save(dir / name, img, false, bin ? binSaver : saver, 0, 0);
  }
  // Compiles the generated source and a program that prints `arrays` (name and byte size)
  // after the width and height lines given by `sizeExpr`; returns the printed lines.
  bool CompileAndPrint(const std::string& source, const std::string& declarations, const std::string& prints,
                       std::vector<std::string>& lines, const std::string& flags = "") {
    const std::string gcc = "gcc -std=c11 -Wall -Wextra -Werror " + flags + " -I" + Quote(dir.path()) + " ";
    std::vector<uint8_t> out;
    const std::string obj = dir / "gen.o";
    if (!Shell(gcc + "-c " + Quote(source) + " -o " + Quote(obj), &out)) {
      ADD_FAILURE() << "gcc -c failed:\n" << std::string(out.begin(), out.end());
      return false;
    }
    const std::string main =
        "#include <stdio.h>\n#include <stdint.h>\n" + declarations +
        "static void dump(const uint8_t* p, unsigned n) {\n"
        "  for (unsigned i = 0; i < n; ++i) printf(\"%02x\", p[i]);\n  printf(\"\\n\");\n}\n"
        "int main(void) {\n" +
        prints + "  return 0;\n}\n";
    testutil::WriteFile(dir / "main.c", Bytes(main.begin(), main.end()));
    if (!Shell(gcc + Quote(dir / "main.c") + " " + Quote(obj) + " -o " + Quote(dir / "prog"), &out)) {
      ADD_FAILURE() << "linking failed:\n" << std::string(out.begin(), out.end()) << "\n" << main;
      return false;
    }
    if (!codectest::Run(Quote(dir / "prog"), &out)) return false;
    std::istringstream in(std::string(out.begin(), out.end()));
    lines.clear();
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return true;
  }
  static Bytes Hex(const std::string& text) {
    Bytes b;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
      b.push_back(uint8_t(std::stoi(text.substr(i, 2), nullptr, 16)));
    return b;
  }
  bool HaveGcc() const { return codectest::HaveTool("gcc"); }

  testutil::TempDir dir;
  CProfSect root;
  CProfile profile{&root};
  BuiltinHost host;
  ScriptedMessageBox messages;
  CPluginMng mng{"", &messages};
  int saver = -1;
  int binSaver = -1;
};

// A palette image of `colours` colours whose pixels use all of them, with distinct alphas.
CImgInf Palette(int w, int h, int colours, int banks = 1) {
  CImgInf img = testutil::PaletteImage(w, h, colours, banks, 1, true);
  for (int b = 0; b < banks; ++b)
    for (int i = 0; i < colours; ++i) img.m_aryPal[size_t(b)].m_pCol[i].a = uint8_t(255 - i * 7 - b);
  return img;
}

TEST_F(ExportSaver, PlainCArraysPrintBackThePixelsAndPalettes) {
  if (!HaveGcc()) GTEST_SKIP() << "gcc is not installed";
  struct Case {
    const char* file;
    int colours, banks;  // 0 colours: a direct image
    std::vector<std::pair<const char*, int>> settings;
    int bits;
    bool lsb;
  } cases[] = {
      {"sprite.c", 16, 1, {}, 4, false},
      {"two.c", 2, 1, {{"BitOrder", 1}}, 1, true},
      {"four-col.h", 4, 1, {{"Bits", 8}}, 8, false},
      {"banks.c", 5, 3, {{"Banks", 1}}, 4, false},
      {"photo.c", 0, 0, {}, 0, false},
  };
  for (const auto& c : cases) {
    root.RemoveChildren();
    for (const auto& [k, v] : c.settings) Set(k, v);
    const int w = 13, h = 5;
    const CImgInf img = c.colours ? Palette(w, h, c.colours, c.banks) : testutil::DirectImage(w, h);
    ASSERT_EQ(Save(c.file, img), PIRC_OK) << c.file;
    std::string file = c.file;
    const std::string title = file.substr(0, file.find('.'));
    std::string sym;
    for (char ch : title) sym += ch == '-' ? '_' : ch;
    const bool header = file.back() == 'h';
    std::string source = dir / c.file;
    if (header) {  // a header is compiled through a unit that includes it
      const std::string unit = "#include \"" + file + "\"\n";
      testutil::WriteFile(dir / "unit.c", Bytes(unit.begin(), unit.end()));
      source = dir / "unit.c";
    }
    const size_t pixelBytes = c.colours ? size_t((w * c.bits + 7) / 8) * h : size_t(w) * h * 2;
    const size_t palBytes = size_t(c.colours) * 2;
    std::string decl, prints;
    if (!header) {
      decl = "extern const uint16_t " + sym + "_width, " + sym + "_height;\nextern const uint8_t " + sym +
             "[" + std::to_string(pixelBytes) + "];\n";
      for (int b = 0; b < (c.colours ? c.banks : 0); ++b)
        decl += "extern const uint8_t " + sym + "_palette" + (c.banks > 1 ? std::to_string(b) : "") + "[" +
                std::to_string(palBytes) + "];\n";
    } else {
      decl = "#include \"" + file + "\"\n";
    }
    prints = "  printf(\"%u %u\\n\", (unsigned)" + sym + "_width, (unsigned)" + sym + "_height);\n  dump(" +
             sym + ", " + std::to_string(pixelBytes) + ");\n";
    for (int b = 0; b < (c.colours ? c.banks : 0); ++b)
      prints += "  dump(" + sym + "_palette" + (c.banks > 1 ? std::to_string(b) : "") + ", " +
                std::to_string(palBytes) + ");\n";
    std::vector<std::string> lines;
    ASSERT_TRUE(CompileAndPrint(source, decl, prints, lines)) << c.file;
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::to_string(w) + " " + std::to_string(h));
    const Bytes pixels = Hex(lines[1]);
    ASSERT_EQ(pixels.size(), pixelBytes) << c.file;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (c.colours)
          ASSERT_EQ(Unpack(pixels, 0, w, c.bits, c.lsb, x, y), SourceIndex(img, x, y))
              << c.file << " " << x << "," << y;
        else
          ASSERT_EQ(From565(pixels, size_t(y * w + x) * 2), To565(Source(img, x, y))) << c.file;
      }
    for (int b = 0; b < (c.colours ? c.banks : 0); ++b) {
      const Bytes pal = Hex(lines.at(size_t(2 + b)));
      ASSERT_EQ(pal.size(), palBytes);
      for (int i = 0; i < c.colours; ++i) {
        const RGBA& e = img.m_aryPal[size_t(b)].m_pCol[i];
        EXPECT_EQ(From565(pal, size_t(i) * 2), To565({e.r, e.g, e.b, e.a})) << c.file << " entry " << i;
      }
    }
  }
}

// The stand-in for LVGL's header: the descriptor structs and colour format numbers of LVGL 8
// (lv_img_dsc_t) and 9 (lv_image_dsc_t) as their public documentation describes them.
const char kLvglStandIn[] = R"(#include <stdint.h>
#include <stddef.h>
#ifdef LVGL8
enum { LV_IMG_CF_TRUE_COLOR = 4, LV_IMG_CF_TRUE_COLOR_ALPHA = 5, LV_IMG_CF_INDEXED_1BIT = 7,
  LV_IMG_CF_INDEXED_2BIT = 8, LV_IMG_CF_INDEXED_4BIT = 9, LV_IMG_CF_INDEXED_8BIT = 10,
  LV_IMG_CF_ALPHA_8BIT = 14, LV_IMG_CF_RGB888 = 15, LV_IMG_CF_RGB565A8 = 20 };
typedef struct { uint32_t cf : 5; uint32_t always_zero : 3; uint32_t reserved : 2; uint32_t w : 11;
  uint32_t h : 11; } lv_img_header_t;
typedef struct { lv_img_header_t header; uint32_t data_size; const uint8_t* data; } lv_img_dsc_t;
#else
#define LV_IMAGE_HEADER_MAGIC 0x19
enum { LV_COLOR_FORMAT_I1 = 0x07, LV_COLOR_FORMAT_I2 = 0x08, LV_COLOR_FORMAT_I4 = 0x09,
  LV_COLOR_FORMAT_I8 = 0x0A, LV_COLOR_FORMAT_A8 = 0x0E, LV_COLOR_FORMAT_RGB888 = 0x0F,
  LV_COLOR_FORMAT_ARGB8888 = 0x10, LV_COLOR_FORMAT_RGB565 = 0x12, LV_COLOR_FORMAT_RGB565A8 = 0x14 };
typedef struct { uint32_t magic : 8; uint32_t cf : 8; uint32_t flags : 16; uint32_t w : 16; uint32_t h : 16;
  uint32_t stride : 16; uint32_t reserved_2 : 16; } lv_image_header_t;
typedef struct { lv_image_header_t header; uint32_t data_size; const uint8_t* data; const void* reserved; }
  lv_image_dsc_t;
#endif
)";

TEST_F(ExportSaver, LvglDescriptorsPrintBackThePicture) {
  if (!HaveGcc()) GTEST_SKIP() << "gcc is not installed";
  std::filesystem::create_directory(dir / "lvgl");
  testutil::WriteFile(dir / "lvgl/lvgl.h", Bytes(kLvglStandIn, kLvglStandIn + sizeof(kLvglStandIn) - 1));
  enum Kind { kIndexed, k565, k565A8, k888, k8888, kA8 };
  struct Case {
    int version, lvgl, colours;  // 0 colours: direct with alpha
    Kind kind;
    int bits, cf;
  } cases[] = {
      {9, 0, 16, kIndexed, 4, 0x09}, {9, 1, 2, kIndexed, 1, 0x07}, {9, 0, 200, kIndexed, 8, 0x0A},
      {8, 0, 4, kIndexed, 2, 8},     {8, 1, 16, kIndexed, 4, 9},   {9, 2, 0, k565, 0, 0x12},
      {9, 3, 0, k565A8, 0, 0x14},    {9, 0, 0, k8888, 0, 0x10},    {9, 4, 0, k888, 0, 0x0F},
      {9, 6, 0, kA8, 0, 0x0E},       {8, 5, 0, k8888, 0, 5},       {8, 3, 0, k565A8, 0, 20},
      {8, 2, 16, k565, 0, 4},  // a palette image as RGB565 through its palette
  };
  int n = 0;
  for (const auto& c : cases) {
    root.RemoveChildren();
    Set("Format", c.version == 9 ? 1 : 2);
    Set("LvglFormat", c.lvgl);
    const int w = 11, h = 6;
    CImgInf img = c.colours ? Palette(w, h, c.colours) : testutil::DirectImage(w, h, 1, true);
    if (!c.colours)
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.m_aryImg[0].Cell(x, y)[3] = uint8_t(x * 20 + y);
    const std::string name = "icon" + std::to_string(n++);
    const std::string label = name + " v" + std::to_string(c.version);
    ASSERT_EQ(Save(name + ".c", img), PIRC_OK) << label;
    const std::string dsc = c.version == 9 ? "lv_image_dsc_t" : "lv_img_dsc_t";
    const std::string decl = "#include \"lvgl/lvgl.h\"\nextern const " + dsc + " " + name + ";\n";
    std::string prints;
    if (c.version == 9)
      prints = "  printf(\"%u %u %u %u %u %u\\n\", (unsigned)" + name + ".header.magic, (unsigned)" + name +
               ".header.cf, (unsigned)" + name + ".header.w, (unsigned)" + name + ".header.h, (unsigned)" +
               name + ".header.stride, (unsigned)" + name + ".data_size);\n";
    else
      prints = "  printf(\"25 %u %u %u 0 %u\\n\", (unsigned)" + name + ".header.cf, (unsigned)" + name +
               ".header.w, (unsigned)" + name + ".header.h, (unsigned)" + name + ".data_size);\n";
    prints += "  dump(" + name + ".data, " + name + ".data_size);\n";
    std::vector<std::string> lines;
    ASSERT_TRUE(CompileAndPrint(dir / (name + ".c"), decl, prints, lines, c.version == 8 ? "-DLVGL8" : ""))
        << label;
    ASSERT_EQ(lines.size(), 2u) << label;
    unsigned magic, cf, pw, ph, stride, size;
    ASSERT_EQ(std::sscanf(lines[0].c_str(), "%u %u %u %u %u %u", &magic, &cf, &pw, &ph, &stride, &size), 6);
    EXPECT_EQ(magic, 0x19u) << label;
    EXPECT_EQ(int(cf), c.cf) << label;
    EXPECT_EQ(pw, unsigned(w));
    EXPECT_EQ(ph, unsigned(h));
    const Bytes d = Hex(lines[1]);
    ASSERT_EQ(d.size(), size) << label;
    // Bytes per row of the first plane, as the formats define them.
    const unsigned rowBytes[] = {unsigned((w * c.bits + 7) / 8),
                                 unsigned(w * 2),
                                 unsigned(w * 2),
                                 unsigned(w * 3),
                                 unsigned(w * 4),
                                 unsigned(w)};
    if (c.version == 9) {
      EXPECT_EQ(stride, rowBytes[c.kind]) << label;
    }
    const size_t plane = size_t(rowBytes[c.kind]) * h;
    const size_t palette = c.kind == kIndexed ? size_t(4) << c.bits : 0;
    ASSERT_EQ(d.size(), palette + plane + (c.kind == k565A8 ? size_t(w * h) : 0)) << label;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const Rgba want = Source(img, x, y);
        const size_t at = size_t(y) * rowBytes[c.kind];
        switch (c.kind) {
          case kIndexed: {
            const int i = Unpack(d, palette, w, c.bits, false, x, y);
            ASSERT_EQ(i, SourceIndex(img, x, y)) << label;
            ASSERT_EQ(FromBgra(d, size_t(i) * 4), want) << label;
            break;
          }
          case k565: ASSERT_EQ(From565(d, at + size_t(x) * 2), To565(want)) << label; break;
          case k565A8:
            ASSERT_EQ(From565(d, at + size_t(x) * 2), To565(want)) << label;
            ASSERT_EQ(d[plane + size_t(y * w + x)], want.a) << label;
            break;
          case k888:
            ASSERT_EQ((Rgba{d[at + x * 3 + 2], d[at + x * 3 + 1], d[at + x * 3], 255}),
                      (Rgba{want.r, want.g, want.b, 255}))
                << label;
            break;
          case k8888: ASSERT_EQ(FromBgra(d, at + size_t(x) * 4), want) << label; break;
          case kA8: ASSERT_EQ(d[at + size_t(x)], want.a) << label; break;
        }
      }
  }
}

// A palette image of 16 x 16 made of tiles: an asymmetric tile, its mirror, a repeat and a
// second tile in palette group 1 (indices 16..31).
CImgInf TileImage() {
  CImgInf img = Palette(16, 16, 32);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const int tx = x / 8, ty = y / 8, lx = x % 8, ly = y % 8;
      int v = (ly * 2 + (lx > ly ? 1 : 0)) & 15;
      if (tx == 1 && ty == 0) v = (ly * 2 + (7 - lx > ly ? 1 : 0)) & 15;  // mirrored
      if (ty == 1 && tx == 1) v = 16 + (lx + ly) % 5;                     // group 1
      img.m_aryImg[0].Cell(x, y)[0] = uint8_t(v);
    }
  return img;
}

TEST_F(ExportSaver, TilesInCRebuildTheImage) {
  if (!HaveGcc()) GTEST_SKIP() << "gcc is not installed";
  Set("Format", 5);
  Set("Colour", 2);  // BGR555
  const CImgInf img = TileImage();
  ASSERT_EQ(Save("level.c", img), PIRC_OK);
  const std::string decl =
      "extern const uint8_t level_tiles[64];\nextern const uint8_t level_map[8];\n"
      "extern const uint8_t level_palette[64];\n";
  const std::string prints =
      "  printf(\"-\\n\");\n  dump(level_tiles, 64);\n  dump(level_map, 8);\n"
      "  dump(level_palette, 64);\n";
  std::vector<std::string> lines;
  ASSERT_TRUE(CompileAndPrint(dir / "level.c", decl, prints, lines));
  ASSERT_EQ(lines.size(), 4u);
  const Bytes tiles = Hex(lines[1]), map = Hex(lines[2]), pal = Hex(lines[3]);
  // Two 4-bit tiles of 32 bytes (low nibble = left pixel); 2 x 2 map entries.
  ASSERT_EQ(tiles.size(), 64u);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const int e = map[size_t((y / 8 * 2 + x / 8) * 2)] | (map[size_t((y / 8 * 2 + x / 8) * 2 + 1)] << 8);
      const int lx = (e & 0x400) ? 7 - x % 8 : x % 8, ly = (e & 0x800) ? 7 - y % 8 : y % 8;
      const uint8_t byte = tiles.at(size_t((e & 0x3FF) * 32 + ly * 4 + lx / 2));
      const int index = ((lx % 2) ? byte >> 4 : byte & 15) + ((e >> 12) << 4);
      ASSERT_EQ(index, SourceIndex(img, x, y)) << x << "," << y;
    }
  // BGR555: red in the low 5 bits.
  for (int i = 0; i < 32; ++i) {
    const int v = pal[size_t(i * 2)] | (pal[size_t(i * 2 + 1)] << 8);
    const RGBA& e = img.m_aryPal[0].m_pCol[i];
    EXPECT_EQ((Rgba{v & 31, (v >> 5) & 31, (v >> 10) & 31, v >> 15}),
              (Rgba{e.r >> 3, e.g >> 3, e.b >> 3, 0}));
  }
}

TEST_F(ExportSaver, BinariesBesideOrInOneFile) {
  const CImgInf img = TileImage();
  // Raw indices with the palette beside.
  Set("Colour", 4);
  ASSERT_EQ(Save("raw.bin", img), PIRC_OK);
  const Bytes raw = testutil::ReadFile(dir / "raw.bin"), pal = testutil::ReadFile(dir / "raw.pal.bin");
  ASSERT_EQ(raw.size(), 16u * 16u);  // 32 colours: 8 bits
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(raw[size_t(y * 16 + x)], SourceIndex(img, x, y));
  ASSERT_EQ(pal.size(), 32u * 4u);
  for (int i = 0; i < 32; ++i) {
    const RGBA& e = img.m_aryPal[0].m_pCol[i];
    EXPECT_EQ(FromBgra(pal, size_t(i) * 4), (Rgba{e.r, e.g, e.b, e.a}));
  }
  // Tiles with map and palette beside, planar 4.
  Set("Format", 5);
  Set("Tiles", 3);
  ASSERT_EQ(Save("t.bin", img), PIRC_OK);
  EXPECT_EQ(testutil::ReadFile(dir / "t.bin").size(), 64u);
  EXPECT_EQ(testutil::ReadFile(dir / "t.map.bin").size(), 8u);
  EXPECT_EQ(testutil::ReadFile(dir / "t.pal.bin").size(), 128u);
  // One file with the header: the sections follow it where the header says.
  Set("Output", 1);
  ASSERT_EQ(Save("one.bin", img), PIRC_OK);
  const Bytes one = testutil::ReadFile(dir / "one.bin");
  ASSERT_GE(one.size(), 48u);
  EXPECT_EQ(std::string(one.begin(), one.begin() + 4), "QVXB");
  auto u32 = [&](size_t at) {
    return uint32_t(one[at] | one[at + 1] << 8 | one[at + 2] << 16 | one[at + 3] << 24);
  };
  EXPECT_EQ(u32(20), 48u);
  EXPECT_EQ(u32(24), 64u);
  EXPECT_EQ(u32(28), 112u);
  EXPECT_EQ(u32(32), 8u);
  EXPECT_EQ(u32(36), 120u);
  EXPECT_EQ(u32(40), 128u);
  EXPECT_EQ(one.size(), 248u);
  EXPECT_EQ(Bytes(one.begin() + 48, one.begin() + 112), testutil::ReadFile(dir / "t.bin"));
  EXPECT_EQ(Bytes(one.begin() + 112, one.begin() + 120), testutil::ReadFile(dir / "t.map.bin"));
  EXPECT_FALSE(std::filesystem::exists(dir / "one.pal.bin"));
}

TEST_F(ExportSaver, RefusesWhatTheTargetCannotHoldAndWritesNothing) {
  struct Case {
    const char* file;
    std::vector<std::pair<const char*, int>> settings;
    bool direct;
    int w, h;
    const char* says;
  } cases[] = {
      {"a.c", {{"Bits", 2}}, false, 8, 8, "2 ビットのインデックスで表せるのは 4 色まで"},
      {"b.bin", {{"Bits", 1}}, false, 8, 8, "1 ビットのインデックスで表せるのは 2 色まで"},
      {"c.c", {{"Format", 1}, {"LvglFormat", 1}}, true, 8, 8, "パレット画像が必要です"},
      {"d.bin", {{"Format", 5}}, false, 12, 8, "8 の倍数"},
      {"e.bin", {{"Format", 5}}, true, 8, 8, "ダイレクトカラー"},
      {"f.bin", {{"Format", 1}}, false, 8, 8, ".c か .h で保存してください"},
      {"g.c", {{"Format", 2}}, false, 2048, 1, "2047 ピクセルまで"},
      {"h.bin", {{"Bits", 3}}, false, 8, 8, "1, 2, 4, 8 のいずれか"},
  };
  for (const auto& c : cases) {
    root.RemoveChildren();
    messages.shown.clear();
    for (const auto& [k, v] : c.settings) Set(k, v);
    const CImgInf img = c.direct ? testutil::DirectImage(c.w, c.h) : Palette(c.w, c.h, 8);
    const std::string path = dir / c.file;
    testutil::WriteFile(path, {1, 2, 3});
    EXPECT_EQ(Save(c.file, img), PIRC_ERROR) << c.file;
    ASSERT_FALSE(messages.shown.empty()) << c.file;
    EXPECT_NE(messages.shown[0].text.find(c.says), std::string::npos) << messages.shown[0].text;
    EXPECT_NE(messages.shown[0].text.find(path), std::string::npos) << messages.shown[0].text;
    EXPECT_EQ(testutil::ReadFile(path), (Bytes{1, 2, 3})) << c.file;  // the old file is untouched
    std::filesystem::remove(path);
  }
  EXPECT_TRUE(dir.Entries().empty());  // no temporary or side file left behind
}

TEST_F(ExportSaver, SideFilesAreWrittenTogetherOrNotAtAll) {
  Set("Format", 5);
  const CImgInf img = TileImage();
  // The palette's place is taken by a folder: the save fails and the existing map stays.
  testutil::WriteFile(dir / "s.map.bin", {9, 9});
  std::filesystem::create_directory(dir / "s.pal.bin");
  EXPECT_EQ(Save("s.bin", img), PIRC_FILE);
  EXPECT_EQ(testutil::ReadFile(dir / "s.map.bin"), (Bytes{9, 9}));
  EXPECT_FALSE(std::filesystem::exists(dir / "s.bin"));
  EXPECT_EQ(dir.Entries().size(), 2u);

  // A companion whose commit fails after an earlier one was committed: the earlier one is put
  // back (its old content restored, a new one removed).
  testutil::WriteFile(dir / "old.bin", {7});
  SaveCompanions companions;
  ASSERT_TRUE(companions.Add(dir / "old.bin", {1, 1}));
  ASSERT_TRUE(companions.Add(dir / "new.bin", {2, 2}));
  ASSERT_TRUE(companions.Add(dir / "late.bin", {3}));
  std::filesystem::create_directories(dir / "late.bin/inside");  // rename over it fails
  EXPECT_FALSE(companions.Commit());
  EXPECT_EQ(testutil::ReadFile(dir / "old.bin"), (Bytes{7}));
  EXPECT_FALSE(std::filesystem::exists(dir / "new.bin"));
  // And after a good commit, a rollback (the main file failed) does the same.
  SaveCompanions again;
  ASSERT_TRUE(again.Add(dir / "old.bin", {1, 1}));
  ASSERT_TRUE(again.Add(dir / "new.bin", {2, 2}));
  ASSERT_TRUE(again.Commit());
  EXPECT_EQ(testutil::ReadFile(dir / "old.bin"), (Bytes{1, 1}));
  again.Rollback();
  EXPECT_EQ(testutil::ReadFile(dir / "old.bin"), (Bytes{7}));
  EXPECT_FALSE(std::filesystem::exists(dir / "new.bin"));
}

TEST_F(ExportSaver, SettingsGoThroughTheAccessorAndTheLossWarning) {
  // What a batch settings file's output section carries in and out.
  CProfSect section;
  section.SetInt("", "Format", 5);
  section.SetInt("", "Tiles", 2);
  section.SetInt("", "Mirror", 0);
  const ProcessRef ref = mng.GetProcess(saver);
  ASSERT_EQ(ref.plugin->SettingGet(ref.process, &section), QVP_OK);
  EXPECT_EQ(profile.GetInt(kExportSection, "Tiles", -1), 2);
  CProfSect out;
  ASSERT_EQ(ref.plugin->SettingSet(ref.process, &out), QVP_OK);
  EXPECT_EQ(out.GetInt("", "Format", -1), 5);
  EXPECT_EQ(out.GetInt("", "Mirror", -1), 0);
  EXPECT_EQ(out.GetInt("", "Bits", -1), 0);
  // Several banks are lost unless every bank is written; alpha unless the format keeps it.
  const CImgInf img = Palette(8, 8, 4, 2);
  std::string text;
  EXPECT_TRUE(mng.SaveLossText(img, saver, text));
  EXPECT_NE(text.find("パレットバンク"), std::string::npos);
  EXPECT_NE(text.find("アルファ"), std::string::npos);
  Set("Banks", 1);
  Set("Colour", 4);
  text.clear();
  EXPECT_FALSE(mng.SaveLossText(img, saver, text)) << text;
}

}  // namespace
