// Saving through quovo-cli as a user meets it: saver settings from the command line and from
// a settings file, the loss warning and --strict, the extensions of a format, links, long
// names, locked folders, and a per-user store that is read but never written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "formats/builtin_saver_settings.h"
#include "formats/builtin_table.h"
#include "formats/host_result.h"
#include "formats/plugin_manager.h"
#include "formats/png_plugin.h"
#include "support/image_builders.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The output holds standard output and standard error merged, in the order the process wrote them.
struct CliRun {
  int status;
  std::string out;  // standard output and error
};

// Single quotes keep paths with spaces or Japanese characters as one shell word.
std::string Quote(const std::string& s) { return "'" + s + "'"; }

// Runs the tool with the per-user store under `config` (and optionally as another user).
CliRun Cli(const std::string& config, const std::string& args, const std::string& prefix = "") {
  // 2>&1 merges standard error into the captured text, and prefix can add environment settings or
  // a user-switching command before the binary.
  const std::string cmd = "XDG_CONFIG_HOME=" + Quote(config) + " " + prefix + std::string(QUOVEX_BIN_DIR) +
                          "/quovo-cli " + args + " 2>&1";
  // A status of −1 is left when popen fails, which no test accepts.
  CliRun r{-1, ""};
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), p)) > 0) r.out.append(buf, n);
  const int st = pclose(p);
  // A normal exit gives its code; a process killed by a signal is reported as 128 plus the signal
  // number, as shells do.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return r;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Input pictures, written by the library's own PNG saver.
class CliSave : public ::testing::Test {
 protected:
  // Writes the four inputs as PNG: RGBA with its four left columns fully transparent, plain RGB, a
  // 16-colour palette, and a palette whose entry 3 alone has alpha 0.
  void SetUp() override {
    // The config folder starts empty, so ConfigFiles can show whether a run wrote anything into
    // it.
    std::filesystem::create_directory(config);
    BuiltinHost host;
    CPluginMng mng(dir / "Plugins");
    mng.Scan(BuiltinPlugins(), &host);
    const int png = mng.FindBuiltinProcess(kPngSaverId);
    CImgInf rgbaImg = testutil::DirectImage(24, 16, 1, true);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 24; ++x) rgbaImg.m_aryImg[0].Cell(x, y)[3] = x < 4 ? 0 : 255;
    CImgInf rgbImg = testutil::DirectImage(24, 16);
    CImgInf palImg = testutil::PaletteImage(24, 16, 16);
    CImgInf palAlphaImg = testutil::PaletteImage(24, 16, 16, 1, 1, true);
    // Entry 3 is the one transparent entry, which is why TransMode=1 is expected to give
    // transparent index 3.
    for (int i = 0; i < 16; ++i) palAlphaImg.m_aryPal[0].m_pCol[i].a = i == 3 ? 0 : 255;
    ASSERT_EQ(mng.Save(rgba, rgbaImg, false, png, 0, 0), PIRC_OK);
    ASSERT_EQ(mng.Save(rgb, rgbImg, false, png, 0, 0), PIRC_OK);
    ASSERT_EQ(mng.Save(pal, palImg, false, png, 0, 0), PIRC_OK);
    ASSERT_EQ(mng.Save(palAlpha, palAlphaImg, false, png, 0, 0), PIRC_OK);
  }
  CliRun Convert(const std::string& in, const std::string& out, const std::string& options = "") {
    // The options are appended only when there are any, so an empty set adds no trailing space to
    // the command.
    return Cli(config, "convert " + Quote(in) + " " + Quote(out) + (options.empty() ? "" : " " + options));
  }
  std::vector<std::string> ConfigFiles() const {
    std::vector<std::string> files;
    // Lists every file and folder under config at any depth; an empty list means no run created a
    // store.
    for (const auto& e : std::filesystem::recursive_directory_iterator(config))
      files.push_back(e.path().string());
    return files;
  }

  testutil::TempDir dir;
  // These paths are initialised after dir in declaration order, so they all lie in the test's own
  // folder.
  const std::string config = dir / "config";
  const std::string rgba = dir / "rgba.png";
  const std::string rgb = dir / "rgb.png";
  const std::string pal = dir / "pal.png";
  const std::string palAlpha = dir / "palalpha.png";
};

// ---- what the files say ----

uint32_t U32le(const Bytes& b, size_t at) {
  // Reads four bytes little-endian; an offset too close to the end gives 0 instead of reading past
  // the data.
  return at + 4 <= b.size() ? uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24)
                            : 0;
}

// GIF: the graphic control extension's flag and index, and the image descriptor's packed byte.
struct GifFacts {
  bool transparent = false;
  // −1 in index or descriptor means the block was not found.
  int index = -1;
  int descriptor = -1;
};
GifFacts ReadGif(const Bytes& b) {
  GifFacts g;
  if (b.size() < 13) return g;
  // The 13-byte header is skipped, and then the global colour table if bit 0x80 of byte 10 is set.
  // Its size is 3 × 2^(n+1) bytes for the low three bits n: n = 3 gives 48 bytes.
  size_t i = 13 + ((b[10] & 0x80) ? 3u * (2u << (b[10] & 7)) : 0u);
  while (i < b.size()) {
    // A graphic control extension is a fixed 8 bytes: its packed byte's bit 0 is the transparency
    // flag and byte 6 is the transparent index.
    if (b[i] == 0x21 && i + 7 < b.size() && b[i + 1] == 0xF9) {
      g.transparent = b[i + 3] & 1;
      g.index = b[i + 6];
      i += 8;
    } else if (b[i] == 0x2C && i + 9 < b.size()) {
      // Byte 9 of the image descriptor is its packed byte, where 0x40 marks interlacing.
      g.descriptor = b[i + 9];
      break;
    } else {
      // Any other block ends the walk, so extensions such as comments after the header leave the
      // facts at their defaults.
      break;
    }
  }
  return g;
}

// PNG: the IHDR interlace byte and the tRNS chunk's data.
struct PngFacts {
  int interlace = -1;
  bool hasTrns = false;
  Bytes trns;
};
PngFacts ReadPng(const Bytes& b) {
  PngFacts p;
  // Skips the 8-byte signature; each chunk is a 4-byte big-endian length, a 4-byte type, its data
  // and a 4-byte CRC, so the next chunk starts 12 + len further on.
  for (size_t i = 8; i + 8 <= b.size();) {
    const size_t len = size_t(b[i]) << 24 | size_t(b[i + 1]) << 16 | size_t(b[i + 2]) << 8 | b[i + 3];
    const std::string type(b.begin() + long(i) + 4, b.begin() + long(i) + 8);
    // A chunk that runs past the end stops the walk rather than reading beyond the data.
    if (i + 12 + len > b.size()) break;
    // The interlace method is the last of IHDR's 13 data bytes, at offset 12.
    if (type == "IHDR") p.interlace = b[i + 8 + 12];
    if (type == "tRNS") {
      p.hasTrns = true;
      p.trns.assign(b.begin() + long(i) + 8, b.begin() + long(i + 8 + len));
    }
    i += 12 + len;
  }
  return p;
}

// JPEG: the frame marker and the first value of the first quantisation table.
struct JpegFacts {
  int sof = -1;
  int firstQuant = -1;
};
JpegFacts ReadJpeg(const Bytes& b) {
  JpegFacts j;
  // Starts after the 2-byte SOI marker and follows each segment's 2-byte big-endian length; the
  // walk stops at start of scan (0xDA), after which entropy-coded data follows.
  for (size_t i = 2; i + 4 <= b.size() && b[i] == 0xFF;) {
    const int m = b[i + 1];
    const size_t len = size_t(b[i + 2]) << 8 | b[i + 3];
    if (m == 0xDA) break;
    // Frame markers are C0 to CF except C4, C8 and CC, which are not frames; C0 is baseline and C2
    // progressive.
    if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) j.sof = m;
    // Byte 4 of a DQT segment holds precision and table id, so byte 5 is the first value of the
    // first 8-bit table.
    if (m == 0xDB && j.firstQuant < 0 && i + 5 < b.size()) j.firstQuant = b[i + 5];
    i += 2 + len;
  }
  return j;
}

std::string Command(const std::string& cmd) {
  std::string out;
  // Standard error is thrown away, so only the program's normal output is compared.
  FILE* p = popen((cmd + " 2>/dev/null").c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

std::string Tiffinfo(const std::string& path) { return Command("tiffinfo " + Quote(path)); }

// ---- every key of every saver reaches the file ----

struct KeyCase {
  std::string ext;
  std::string input;  // rgb, rgba, pal or palalpha
  std::string options;
  std::vector<std::string> keys;  // the keys the case sets
  // Receives the output path and its bytes; cases that need an outside program get the path.
  std::function<void(const std::string& path, const Bytes& file)> check;
};

TEST_F(CliSave, EveryKeyOfEverySaverReachesTheFile) {
  // tiffinfo is looked up once; the LZW case checks through it only when it is installed.
  const bool tiffinfo = testutil::HaveProgram("tiffinfo");
  // The BMP checks read the DIB header size at offset 14, bits per pixel at 28 and the compression
  // at 30; 2 there is RLE4 and 0 is none.
  const std::vector<KeyCase> cases = {
      {"bmp",
       "rgb",
       "-o HeaderType=0",
       {"HeaderType"},
       [](auto&, const Bytes& f) { EXPECT_EQ(U32le(f, 14), 12u); }},
      {"bmp",
       "rgba",
       "--option HeaderType=2",
       {"HeaderType"},
       [](auto&, const Bytes& f) {
         // A header size of 108 is the V4 header, which can carry an alpha mask, while the 12
         // expected for HeaderType=0 is the oldest header.
         EXPECT_EQ(U32le(f, 14), 108u);
         EXPECT_EQ(f[28], 32);  // bits per pixel: the alpha is kept
       }},
      {"bmp",
       "pal",
       "-o RleFlag=1",
       {"RleFlag"},
       [](auto&, const Bytes& f) { EXPECT_EQ(U32le(f, 30), 2u); }},  // RLE4
      {"bmp", "pal", "-o RleFlag=0", {"RleFlag"}, [](auto&, const Bytes& f) { EXPECT_EQ(U32le(f, 30), 0u); }},
      {"gif",
       "pal",
       "-o GifType=0",
       {"GifType"},
       [](auto&, const Bytes& f) { EXPECT_EQ(std::string(f.begin(), f.begin() + 6), "GIF87a"); }},
      {"gif",
       "pal",
       "-o Interlace=1",
       {"Interlace"},
       [](auto&, const Bytes& f) { EXPECT_EQ(ReadGif(f).descriptor & 0x40, 0x40); }},
      {"gif",
       "palalpha",
       "-o TransGif=1",
       {"TransGif"},
       [](auto&, const Bytes& f) {
         EXPECT_TRUE(ReadGif(f).transparent);
         // With TransGif alone the transparent index is 0. With TransMode=1 below it is taken from
         // the alpha, giving entry 3, the palette's only transparent entry.
         EXPECT_EQ(ReadGif(f).index, 0);
       }},
      {"gif",
       "palalpha",
       "-o TransGif=1 -o TransMode=1",
       {"TransMode"},
       [](auto&, const Bytes& f) {
         EXPECT_TRUE(ReadGif(f).transparent);
         EXPECT_EQ(ReadGif(f).index, 3);
       }},
      {"png",
       "rgb",
       "-o Interlace=1",
       {"Interlace"},
       [](auto&, const Bytes& f) { EXPECT_EQ(ReadPng(f).interlace, 1); }},
      {"png",
       "rgb",
       "-o DirColTrns=1",
       {"DirColTrns"},
       [](auto&, const Bytes& f) {
         // For RGB, tRNS is three 16-bit big-endian samples; without the colour keys the colour
         // written is red 255, green 0, blue 255.
         EXPECT_EQ(ReadPng(f).trns, (Bytes{0, 255, 0, 0, 0, 255}));
       }},
      {"png",
       "rgb",
       "-o DirColTrns=1 -o DirTrnsCol_R=10 -o DirTrnsCol_G=20 -o DirTrnsCol_B=30",
       {"DirTrnsCol_R", "DirTrnsCol_G", "DirTrnsCol_B"},
       [](auto&, const Bytes& f) {
         // The three keys set red 10, green 20 and blue 30, each in the low byte of its sample.
         EXPECT_EQ(ReadPng(f).trns, (Bytes{0, 10, 0, 20, 0, 30}));
       }},
      {"png",
       "pal",
       "-o IdxColTrnsIdx0=1",
       {"IdxColTrnsIdx0"},
       [](auto&, const Bytes& f) { EXPECT_EQ(ReadPng(f).trns, (Bytes{0})); }},
      {"jpg",
       "rgb",
       "-o Quality=100",
       {"Quality"},
       [](auto&, const Bytes& f) { EXPECT_EQ(ReadJpeg(f).firstQuant, 1); }},
      {"jpg",
       "rgb",
       "-o Quality=0",
       {"Quality"},
       [](auto&, const Bytes& f) {
         // Quality 0 gives coarse quantisation, so the first table value is well above the 1 that
         // quality 100 gives; the frame stays baseline.
         EXPECT_GT(ReadJpeg(f).firstQuant, 20);
         EXPECT_EQ(ReadJpeg(f).sof, 0xC0);
       }},
      {"jpg",
       "rgb",
       "-o Progression=1",
       {"Progression"},
       [](auto&, const Bytes& f) { EXPECT_EQ(ReadJpeg(f).sof, 0xC2); }},
      // A limit of 400 bytes: the quality search goes below the default quality.
      {"jpg",
       "rgb",
       "-o Quality=100 -o FileSizeLimEnb=1 -o FileSizeLimVal=400 -o FileSizeLimRadix=0",
       {"FileSizeLimEnb", "FileSizeLimVal", "FileSizeLimRadix"},
       [](auto&, const Bytes& f) {
         EXPECT_LE(f.size(), 400u);
         // The 400-byte limit forces the quality search down from 100, so the first table value
         // rises above 1.
         EXPECT_GT(ReadJpeg(f).firstQuant, 1);
       }},
      {"tif",
       "rgb",
       "-o BigEndian=1",
       {"BigEndian"},
       [](const std::string& path, const Bytes& f) {
         // MM marks a big-endian TIFF; when ImageMagick's identify is installed it must agree.
         EXPECT_EQ(std::string(f.begin(), f.begin() + 2), "MM");
         if (testutil::HaveProgram("identify")) {
           EXPECT_EQ(Command("identify -format '%[tiff:endian]' " + Quote(path)), "msb");
         }
       }},
      {"tif",
       "rgb",
       "-o CompressLZW=1",
       {"CompressLZW"},
       [tiffinfo](const std::string& path, const Bytes& f) {
         // Only compression is asked for, so the byte order stays little-endian (II). LZW must
         // also come with the horizontal-differencing predictor.
         EXPECT_EQ(std::string(f.begin(), f.begin() + 2), "II");
         if (!tiffinfo) return;
         const std::string info = Tiffinfo(path);
         EXPECT_TRUE(Contains(info, "Compression Scheme: LZW")) << info;
         EXPECT_TRUE(Contains(info, "Predictor: horizontal differencing")) << info;
       }},
  };
  std::set<std::string> covered;
  int n = 0;
  for (const auto& c : cases) {
    const std::string out = dir / ("o" + std::to_string(n++) + "." + c.ext);
    const CliRun r = Convert(dir / (c.input + ".png"), out, c.options);
    ASSERT_EQ(r.status, 0) << c.options << "\n" << r.out;
    c.check(out, testutil::ReadFile(out));
    // Each key a case sets is recorded with its extension, so the table check below can tell which
    // keys no case covers.
    for (const auto& k : c.keys) covered.insert(c.ext + ":" + k);
    // The independent reader still reads what the option produced.
    if (testutil::HaveProgram("convert")) {
      // When ImageMagick's convert is installed, each output must also load in it.
      EXPECT_TRUE(testutil::MagickRead(out).has_value()) << c.options;
    }
  }
  // Maps the saver ids in the settings tables to the extension the cases use, so table keys can be
  // matched with covered entries.
  const std::map<int32_t, std::string> exts = {{0x7FFF0003, "bmp"},
                                               {0x7FFF0005, "gif"},
                                               {0x7FFF000B, "jpg"},
                                               {0x7FFF000D, "png"},
                                               {0x7FFF000F, "tif"}};
  for (const auto& t : BuiltinSaverSettingTables()) {
    if (!exts.count(t.saverId)) continue;  // the export saver's keys have tests of their own
    // Every key of each listed saver's table needs a case above, so a key added to a table without
    // a test fails here.
    for (const auto& k : t.keys) EXPECT_TRUE(covered.count(exts.at(t.saverId) + ":" + k.key)) << k.key;
  }
  // Saving with options must not create a per-user store.
  EXPECT_TRUE(ConfigFiles().empty());  // no store was written
}

TEST_F(CliSave, BadOptionsAreRefusedBeforeAnythingIsWritten) {
  struct Case {
    std::string ext, options, says;
  } cases[] = {
      {"jpg", "-o Qualty=5", "unknown key \"Qualty\""},
      {"jpg", "-o Quality=101", "0..100"},
      {"jpg", "-o Quality=high", "bad value \"high\""},
      {"jpg", "-o Quality=", "bad value"},
      {"gif", "-o Interlace=2", "Interlace"},
      {"tif", "-o BigEndian=1x", "bad value"},
      {"qvf", "-o Anything=1", "has no settings"},
      {"jpg", "-o", "--option takes KEY=VALUE"},
      {"jpg", "-o Quality", "--option takes KEY=VALUE"},
      {"jpg", "--options-from", "--options-from takes"},
      {"jpg", "--options-from " + Quote(dir / "none.ini"), "cannot be read"},
  };
  for (const auto& c : cases) {
    const std::string out = dir / ("bad." + c.ext);
    // Each bad line must exit 2 with the expected words in the message and leave no output file.
    const CliRun r = Convert(rgb, out, c.options);
    EXPECT_EQ(r.status, 2) << c.options << "\n" << r.out;
    EXPECT_TRUE(Contains(r.out, c.says)) << c.options << "\n" << r.out;
    EXPECT_FALSE(std::filesystem::exists(out)) << c.options;
  }
  // An unknown key lists the valid ones with their ranges and defaults.
  const CliRun r = Convert(rgb, dir / "x.jpg", "-o Qualty=5");
  // The listing for an unknown key gives each key with its range and default, e.g. Quality=0..100
  // (default 50).
  for (const char* key : {"Quality=0..100 (default 50)", "Progression=0..1 (default 0)", "FileSizeLimEnb",
                          "FileSizeLimVal=0..100000000 (default 100)", "FileSizeLimRadix=0..2 (default 1)"})
    EXPECT_TRUE(Contains(r.out, key)) << key << "\n" << r.out;
  EXPECT_FALSE(Contains(r.out, "Usage:")) << r.out;  // the message is not buried under the usage
  // Key names are matched ignoring case; reduce checks them before it reduces.
  EXPECT_EQ(Convert(rgb, dir / "case.jpg", "-o quality=90").status, 0);
  const CliRun reduce =
      Cli(config, "reduce " + Quote(rgb) + " " + Quote(dir / "r.gif") + " --colors 4 -o GifTyp=0");
  EXPECT_EQ(reduce.status, 2) << reduce.out;
  EXPECT_TRUE(Contains(reduce.out, "GifType=0..1")) << reduce.out;
  const CliRun reduced = Cli(config, "reduce " + Quote(rgb) + " " + Quote(dir / "r.gif") +
                                         " --colors 4 -o GifType=0 --option Interlace=1");
  ASSERT_EQ(reduced.status, 0) << reduced.out;
  const Bytes gif = testutil::ReadFile(dir / "r.gif");
  EXPECT_EQ(std::string(gif.begin(), gif.begin() + 6), "GIF87a");
  // GifType=0 writes GIF87a, and in that format Interlace=1 leaves the descriptor's interlace bit
  // clear.
  EXPECT_EQ(ReadGif(gif).descriptor & 0x40, 0);  // GIF87a writes no interlace
}

TEST_F(CliSave, FormatsListsEveryKeyWithRangeAndDefault) {
  const CliRun r = Cli(config, "formats --options");
  ASSERT_EQ(r.status, 0) << r.out;
  for (const auto& t : BuiltinSaverSettingTables()) {
    EXPECT_TRUE(Contains(r.out, "section " + t.section)) << t.section;
    for (const auto& k : t.keys) {
      // A key with named values lists the names and the default's name.
      std::string range = std::to_string(k.lo) + ".." + std::to_string(k.hi);
      std::string def = std::to_string(k.def);
      if (!k.names.empty()) {
        range.clear();
        for (const auto& [name, value] : k.names) {
          range += (range.empty() ? "" : "|") + name;
          if (value == k.def) def = name;
        }
      }
      bool found = false;
      size_t at = 0;
      // The same key can appear under several savers, e.g. Interlace for GIF and PNG, so every
      // line starting with the key is tried until one has both its range and its default.
      while (!found && (at = r.out.find("  " + k.key + " ", at)) != std::string::npos) {
        const std::string line = r.out.substr(at, r.out.find('\n', at) - at);
        found = Contains(line, range) && Contains(line, "default " + def);
        // Moving one character on lets find reach the next line with the same key.
        ++at;
      }
      EXPECT_TRUE(found) << k.key << "\n" << r.out;
    }
  }
  // The QVF saver has no keys and must say so.
  EXPECT_TRUE(Contains(r.out, "QVFフォーマットセーバ (*.qvf): no settings")) << r.out;
  // An unknown option of formats is refused with status 2.
  EXPECT_EQ(Cli(config, "formats --bogus").status, 2);
}

TEST_F(CliSave, OptionsFromASettingsFileAndTheStoreStaysAsItWas) {
  // The user's store, saved by an editor with a byte-order mark: its first section counts.
  const std::string storeDir = config + "/Norrwick/Quovex";
  std::filesystem::create_directories(storeDir);
  const std::string store = storeDir + "/Quovo.ini";
  const Bytes storeBytes = [] {
    // Starts with a UTF-8 byte-order mark and uses CRLF, and holds sections for two savers; the
    // TIFF section must still be found.
    const std::string text =
        "\xEF\xBB\xBF[Plugins\\tiff]\r\n{\r\n  BigEndian=1\r\n}\r\n[Plugins\\gif]\r\n{\r\n  "
        "GifType=1\r\n}\r\n";
    return Bytes(text.begin(), text.end());
  }();
  testutil::WriteFile(store, storeBytes);
  const CliRun stored = Convert(rgb, dir / "store.tif");
  ASSERT_EQ(stored.status, 0) << stored.out;
  // The store's BigEndian=1 applies when the command line sets nothing, so the file starts with M.
  EXPECT_EQ(testutil::ReadFile(dir / "store.tif")[0], 'M');
  // An option overrides the store for this run only.
  ASSERT_EQ(Convert(rgb, dir / "le.tif", "-o BigEndian=0").status, 0);
  // The command line overrides the store for this run; the store file is checked unchanged at the
  // end.
  EXPECT_EQ(testutil::ReadFile(dir / "le.tif")[0], 'I');
  // A settings file in the store's layout, and a batch settings file's output section; the
  // command line comes after the file.
  testutil::WriteFile(dir / "gif.ini", [] {
    const std::string t = "[Plugins\\gif]\n{\n  GifType=1\n  Interlace=1\n}\n";
    return Bytes(t.begin(), t.end());
  }());
  testutil::WriteFile(dir / "batch.bcs", [] {
    // The batch file nests the saver keys in OutputPluginSettings inside BatchConvertSettings, and
    // that inner section is read.
    const std::string t = "[BatchConvertSettings]\n{\n  [OutputPluginSettings]\n  {\n    GifType=0\n  }\n}\n";
    return Bytes(t.begin(), t.end());
  }());
  ASSERT_EQ(Convert(pal, dir / "f1.gif", "--options-from " + Quote(dir / "gif.ini")).status, 0);
  EXPECT_EQ(ReadGif(testutil::ReadFile(dir / "f1.gif")).descriptor & 0x40, 0x40);
  ASSERT_EQ(Convert(pal, dir / "f2.gif", "--options-from=" + Quote(dir / "batch.bcs")).status, 0);
  // Byte 4 is the 7 of GIF87a, so GifType=0 from the batch file reached the saver; the
  // --options-from= form is accepted too.
  EXPECT_EQ(testutil::ReadFile(dir / "f2.gif")[4], '7');
  ASSERT_EQ(
      Convert(pal, dir / "f3.gif", "--options-from " + Quote(dir / "gif.ini") + " -o Interlace=0").status, 0);
  EXPECT_EQ(ReadGif(testutil::ReadFile(dir / "f3.gif")).descriptor & 0x40, 0);
  // A TIFF output needs a [Plugins\tiff] section, which gif.ini lacks, so the run is refused with
  // status 2 and the missing section named.
  const CliRun wrongSection = Convert(pal, dir / "f4.tif", "--options-from " + Quote(dir / "gif.ini"));
  EXPECT_EQ(wrongSection.status, 2);
  EXPECT_TRUE(Contains(wrongSection.out, "no section [Plugins\\tiff]")) << wrongSection.out;
  testutil::WriteFile(dir / "typo.ini", [] {
    // The misspelt key in the file is refused with status 2, as a misspelt -o key is.
    const std::string t = "[Plugins\\gif]\nGifTyp=1\n";
    return Bytes(t.begin(), t.end());
  }());
  EXPECT_EQ(Convert(pal, dir / "f5.gif", "--options-from " + Quote(dir / "typo.ini")).status, 2);
  // Nothing above wrote the store.
  EXPECT_EQ(testutil::ReadFile(store), storeBytes);
  // Exactly three entries under config: the two folders made above and the store file, so no run
  // added a file.
  EXPECT_EQ(ConfigFiles().size(), 3u);  // Norrwick, Quovex, Quovo.ini
}

TEST_F(CliSave, AlphaLossIsWarnedAndStrictRefusesIt) {
  const std::string alphaLine = "アルファチャンネルの情報を保存できません";
  struct Case {
    std::string input, ext, options;
    // True where the format or these options cannot keep the alpha and the warning is expected.
    bool warns;
  } cases[] = {
      {"palalpha", "gif", "", true}, {"palalpha", "gif", "-o TransGif=1 -o TransMode=1", false},
      {"rgba", "bmp", "", true},     {"rgba", "bmp", "-o HeaderType=2", false},
      {"palalpha", "tif", "", true}, {"rgba", "tif", "", false},
      {"rgba", "png", "", false},    {"rgb", "bmp", "", false},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string out = dir / ("a" + std::to_string(n++) + "." + c.ext);
    const CliRun r = Convert(dir / (c.input + ".png"), out, c.options);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(Contains(r.out, alphaLine), c.warns) << c.input << " " << c.ext << " " << c.options << "\n"
                                                   << r.out;
    EXPECT_TRUE(std::filesystem::exists(out));
    // The strict output gets its own name, so the existence check cannot see the file written just
    // above.
    const std::string strictOut = dir / ("s" + std::to_string(n) + "." + c.ext);
    const CliRun s = Convert(dir / (c.input + ".png"), strictOut, c.options + " --strict");
    // --strict turns the warning into a refusal with status 1, and no file is written.
    EXPECT_EQ(s.status, c.warns ? 1 : 0) << s.out;
    EXPECT_EQ(std::filesystem::exists(strictOut), !c.warns);
    if (c.warns) {
      EXPECT_TRUE(Contains(s.out, "not saved (--strict)")) << s.out;
    }
  }
  // A transparent GIF saved again as GIF with its transparency chosen from the alpha keeps it.
  ASSERT_EQ(Convert(palAlpha, dir / "t.gif", "-o TransGif=1 -o TransMode=1").status, 0);
  // Re-reading the transparent GIF and saving it again under --strict must not warn, and index 3
  // stays the transparent entry.
  const CliRun again = Convert(dir / "t.gif", dir / "t2.gif", "-o TransGif=1 -o TransMode=1 --strict");
  EXPECT_EQ(again.status, 0) << again.out;
  EXPECT_EQ(ReadGif(testutil::ReadFile(dir / "t2.gif")).index, 3);
}

TEST_F(CliSave, EveryExtensionOfAFormatChoosesItsSaver) {
  struct Case {
    const char* name;
    Bytes magic;
  } cases[] = {{"x.tiff", {'I', 'I', 42, 0}}, {"x.TIF", {'I', 'I', 42, 0}}, {"x.jpeg", {0xFF, 0xD8}},
               {"x.jpe", {0xFF, 0xD8}},       {"x.rle", {'B', 'M'}},        {"x.JPG", {0xFF, 0xD8}}};
  for (const auto& c : cases) {
    const CliRun r = Convert(rgb, dir / c.name);
    ASSERT_EQ(r.status, 0) << c.name << "\n" << r.out;
    const Bytes f = testutil::ReadFile(dir / c.name);
    // The file must be longer than the magic bytes and start with them, so an empty or truncated
    // file fails.
    EXPECT_TRUE(f.size() > c.magic.size() && std::equal(c.magic.begin(), c.magic.end(), f.begin())) << c.name;
  }
  // An extension no saver claims is refused with status 1 and the unsupported-format message.
  const CliRun r = Convert(rgb, dir / "x.jfif");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Contains(r.out, "この画像の形式には対応していません")) << r.out;
}

TEST_F(CliSave, LinksLongNamesAndLockedFolders) {
  // Through a link: the file it names changes, the link stays.
  testutil::WriteFile(dir / "real.png", {'o', 'l', 'd'});
  // A relative link to real.png. Saving through it must overwrite real.png with the same bytes as
  // rgb.png and leave the link in place rather than replace it with a file.
  std::filesystem::create_symlink("real.png", dir / "link.png");
  ASSERT_EQ(Convert(rgb, dir / "link.png").status, 0);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.png"));
  EXPECT_EQ(testutil::ReadFile(dir / "real.png"), testutil::ReadFile(rgb));
  // The longest names, Japanese and not.
  std::string japanese;
  // 83 characters of three UTF-8 bytes each make 249 bytes, plus .png gives 253; 251 n's plus .png
  // gives 255 bytes.
  for (int i = 0; i < 83; ++i) japanese += "画";
  for (const std::string& name : {japanese + ".png", std::string(251, 'n') + ".png"}) {
    const CliRun r = Convert(rgb, dir / name);
    ASSERT_EQ(r.status, 0) << name.size() << "\n" << r.out;
    EXPECT_EQ(testutil::ReadFile(dir / name), testutil::ReadFile(rgb));
  }
  // A folder the user may not write: a file the user may write is saved over, one the user may
  // not is refused as read-only and left as it was.
  ::chmod(dir.path().c_str(), 0755);
  ::chmod(rgb.c_str(), 0644);
  const std::string locked = dir / "locked";
  std::filesystem::create_directory(locked);
  testutil::WriteFile(locked + "/shared.png", {'o', 'l', 'd'});
  testutil::WriteFile(locked + "/fixed.png", {'o', 'l', 'd'});
  ::chmod((locked + "/shared.png").c_str(), 0666);
  ::chmod((locked + "/fixed.png").c_str(), 0444);
  ::chmod(locked.c_str(), 0555);
  // A world-writable sticky folder given as TMPDIR, so the test can check afterwards that no
  // temporary file was left in it.
  std::filesystem::create_directory(dir / "tmp");
  ::chmod((dir / "tmp").c_str(), 01777);
  // The config folder is opened to everyone, so another user running the tool can still read its
  // store.
  std::filesystem::permissions(config, std::filesystem::perms::all);
  std::string asUser;
  // Permission checks do not bind root, so as root the runs switch to an unprivileged uid and gid
  // with no extra groups; without setpriv the test is skipped.
  if (::geteuid() == 0) {
    if (!testutil::HaveProgram("setpriv")) GTEST_SKIP() << "setpriv missing";
    asUser = "TMPDIR=" + Quote(dir / "tmp") + " setpriv --reuid=65534 --regid=65534 --clear-groups ";
  } else {
    asUser = "TMPDIR=" + Quote(dir / "tmp") + " ";
  }
  // shared.png is writable, but its folder is not, so the save can only write the file in place;
  // the file must end up with the new bytes.
  const CliRun shared = Cli(config, "convert " + Quote(rgb) + " " + Quote(locked + "/shared.png"), asUser);
  EXPECT_EQ(shared.status, 0) << shared.out;
  EXPECT_EQ(testutil::ReadFile(locked + "/shared.png"), testutil::ReadFile(rgb));
  const CliRun fixed = Cli(config, "convert " + Quote(rgb) + " " + Quote(locked + "/fixed.png"), asUser);
  // fixed.png is read-only in a read-only folder: status 1 with the read-only file error, not the
  // generic file error, and the old bytes are untouched.
  EXPECT_EQ(fixed.status, 1) << fixed.out;
  EXPECT_TRUE(Contains(fixed.out, FileErrorText(EROFS, true))) << fixed.out;  // a read-only file
  EXPECT_FALSE(Contains(fixed.out, HostResultText(PIRC_FILE))) << fixed.out;
  EXPECT_EQ(testutil::ReadFile(locked + "/fixed.png"), (Bytes{'o', 'l', 'd'}));
  int entries = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(locked)) ++entries;
  // Still two entries: no temporary file or backup was left in the locked folder.
  EXPECT_EQ(entries, 2);
  // TMPDIR must be empty after both runs.
  EXPECT_TRUE(std::filesystem::is_empty(dir / "tmp"));
  ::chmod(locked.c_str(), 0755);
  // No temporary file is left anywhere.
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
    EXPECT_NE(e.path().filename().string().rfind(".qv", 0), 0u) << e.path();
}

}  // namespace
