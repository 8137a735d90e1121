// The export saver's options on the command line: values by name or number, refusals that
// name the valid values before anything is written, the listing, and a settings file's
// output section.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "formats/builtin_table.h"
#include "formats/host_result.h"
#include "formats/plugin_manager.h"
#include "formats/png_plugin.h"
#include "support/cli_run.h"
#include "support/image_builders.h"
#include "support/temp_dir.h"

namespace {

using testutil::Quote;

// Tests the export saver's options on the command line: a fixture saves a 16 x 8, 16-colour
// palette PNG once per test, and each test runs the command-line tool against it with an empty
// per-user config folder. Options are given by name or by their position in the listed choices.
// Files are read back to check the chosen encoding and sizes. Refusals must exit 2, repeat the
// valid choices and leave no output, and a batch or settings file carries the same options.
bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class CliExport : public ::testing::Test {
 protected:
  // The palette picture is the only input of every test, so a failed save stops the test here
  // instead of failing each command later.
  void SetUp() override {
    std::filesystem::create_directory(config);
    BuiltinHost host;
    CPluginMng mng(dir / "Plugins");
    mng.Scan(BuiltinPlugins(), &host);
    ASSERT_EQ(
        mng.Save(pal, testutil::PaletteImage(16, 8, 16), false, mng.FindBuiltinProcess(kPngSaverId), 0, 0),
        PIRC_OK);
  }
  // Pointing XDG_CONFIG_HOME at the test's own folder keeps the user's stored settings from
  // changing what the tool does.
  testutil::CliRun Cli(const std::string& args) {
    return testutil::RunCli(args, "XDG_CONFIG_HOME=" + Quote(config));
  }
  std::string Text(const std::string& path) {
    const auto b = testutil::ReadFile(path);
    return std::string(b.begin(), b.end());
  }
  // Declared before config and pal because members are initialised in declaration order and both
  // paths are built from dir.
  testutil::TempDir dir;
  const std::string config = dir / "config";
  const std::string pal = dir / "pal.png";
};

TEST_F(CliExport, ValuesByNameOrNumber) {
  auto r = Cli("convert " + Quote(pal) + " " + Quote(dir / "a.c") + " -o format=lvgl9 -o LvglFormat=indexed");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(Contains(Text(dir / "a.c"), "LV_COLOR_FORMAT_I4")) << Text(dir / "a.c");
  // Format=2 picks the third listed choice, auto|lvgl9|lvgl8, so lvgl8, whose older constant names
  // the output must carry.
  r = Cli("convert " + Quote(pal) + " " + Quote(dir / "b.c") + " -o Format=2 -o bits=8");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(Contains(Text(dir / "b.c"), "LV_IMG_CF_INDEXED_8BIT"));
  // The extension alone: plain arrays for .c, raw indices with the palette beside for .bin.
  ASSERT_EQ(Cli("convert " + Quote(pal) + " " + Quote(dir / "c.c")).status, 0);
  EXPECT_TRUE(Contains(Text(dir / "c.c"), "const uint8_t c_palette[32]"));
  ASSERT_EQ(Cli("convert " + Quote(pal) + " " + Quote(dir / "d.bin")).status, 0);
  // 16 x 8 = 128 indices at half a byte each, for 16 colours, gives 64 bytes.
  EXPECT_EQ(testutil::ReadFile(dir / "d.bin").size(), 64u);
  EXPECT_EQ(testutil::ReadFile(dir / "d.pal.bin").size(), 32u);
}

TEST_F(CliExport, BadValuesAreRefusedWithTheValidOnes) {
  struct Case {
    std::string options, says;
  } cases[] = {
      {"-o format=jpeg", "one of auto|lvgl9|lvgl8|c|bin|tiles"},
      {"-o Bits=3", "one of auto|1|2|4|8"},
      {"-o tiles=9", "linear4|linear8|planar2|planar4"},
      {"-o Colour=", "bad value"},
      {"-o Palette=1", "unknown key \"Palette\""},
  };
  for (const auto& c : cases) {
    const std::string out = dir / "bad.c";
    const auto r = Cli("convert " + Quote(pal) + " " + Quote(out) + " " + c.options);
    EXPECT_EQ(r.status, 2) << c.options << "\n" << r.out;
    EXPECT_TRUE(Contains(r.out, c.says)) << c.options << "\n" << r.out;
    // Every refusal, whatever key it concerns, also prints the Format line with its default.
    EXPECT_TRUE(Contains(r.out, "Format=auto|lvgl9|lvgl8|c|bin|tiles (default auto)")) << r.out;
    EXPECT_FALSE(std::filesystem::exists(out)) << c.options;
  }
  const auto list = Cli("formats --options");
  EXPECT_TRUE(Contains(list.out, "Bits")) << list.out;
  EXPECT_TRUE(Contains(list.out, "auto|1|2|4|8")) << list.out;
  EXPECT_TRUE(Contains(list.out, "NAME.pal.bin")) << list.out;
  // The .c and .bin savers share their section: its keys are listed once, the second saver
  // points to them.
  const std::string bitsLine = "\n  Bits ";
  const size_t first = list.out.find(bitsLine);
  ASSERT_NE(first, std::string::npos) << list.out;
  // Searching again from just past the first match proves the Bits line appears only once.
  EXPECT_EQ(list.out.find(bitsLine, first + 1), std::string::npos) << list.out;
  EXPECT_TRUE(Contains(list.out, "section Plugins\\export, the settings listed under")) << list.out;
}

TEST_F(CliExport, BatchWritesEitherSaversFiles) {
  std::filesystem::create_directory(dir / "in");
  std::filesystem::copy_file(pal, dir / "in/a.png");
  for (const char* format : {"bin", "c"}) {
    const std::string bcs = dir / (std::string(format) + ".bcs");
    const std::string out = dir / ("out-" + std::string(format));
    auto r = Cli("batch --write " + Quote(bcs) + " --command 0 --in " + Quote(dir / "in") + " --out " +
                 Quote(out) + " --out-format " + format);
    ASSERT_EQ(r.status, 0) << r.out;
    r = Cli("batch " + Quote(bcs) + " --quiet");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(std::filesystem::exists(out + "/a." + format)) << format;
  }
  EXPECT_EQ(testutil::ReadFile(dir / "out-bin/a.pal.bin").size(), 32u);
}

TEST_F(CliExport, SettingsFileOutputSection) {
  // Format=5 is the sixth choice, tiles, and Tiles=1 is linear8.
  const std::string ini = "[BatchConvertSettings\\OutputPluginSettings]\nFormat=5\nTiles=1\n";
  testutil::WriteFile(dir / "s.bcs", std::vector<uint8_t>(ini.begin(), ini.end()));
  const auto r =
      Cli("convert " + Quote(pal) + " " + Quote(dir / "t.bin") + " --options-from " + Quote(dir / "s.bcs"));
  ASSERT_EQ(r.status, 0) << r.out;
  // The 16 x 8 picture splits into two 8 x 8 tiles of 64 bytes each at one byte per pixel.
  EXPECT_EQ(testutil::ReadFile(dir / "t.bin").size(), 2u * 64u);  // two distinct 8-bit tiles
  EXPECT_EQ(testutil::ReadFile(dir / "t.map.bin").size(), 4u);
}

}  // namespace
