// quovo-cli reduce driven through its options alone: each option reaches the setting it names,
// bad values are refused, each control changes the result as the engine says, and a saved
// settings file reproduces a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "formats/builtin_table.h"
#include "formats/host_result.h"
#include "formats/plugin_manager.h"
#include "formats/qvf_plugin.h"
#include "model/img_inf.h"
#include "reduce/col_rdct_prm.h"
#include "reduce/rdct_refine_prm.h"
#include "settings/app_profile.h"
#include "settings/profile.h"
#include "support/cli_run.h"
#include "support/image_builders.h"
#include "support/temp_dir.h"

namespace {

using testutil::Quote;

// A folder of its own with an empty per-user store, and QVF files written and read in-process.
class ReduceCli : public ::testing::Test {
 protected:
  // m_plugins is declared after m_dir and m_host, so both are built before this initialiser hands
  // it the Plugins folder and Scan registers the built-in plugins with m_host; reordering the
  // fields would break that.
  ReduceCli() : m_plugins(m_dir / "Plugins") { m_plugins.Scan(BuiltinPlugins(), &m_host); }

  std::string Path(const std::string& name) const { return m_dir / name; }
  // Pointing XDG_CONFIG_HOME at the test's own config folder makes every run read its per-user
  // store from there, which starts out empty, and never from the real user's.
  std::string Env() const { return "XDG_CONFIG_HOME=" + Quote(m_dir / "config"); }
  // Every run goes through the reduce subcommand with this environment; the result carries the
  // exit status and the captured output that the checks below read.
  testutil::CliRun Reduce(const std::string& args) const { return testutil::RunCli("reduce " + args, Env()); }

  // Saves through the built-in QVF saver process that the plugin manager found by id.
  std::string Write(const std::string& name, const CImgInf& image) {
    const std::string path = Path(name);
    // A failed save is recorded with EXPECT rather than ASSERT, so the test goes on and the path
    // is returned either way; a later read or run then fails on its own.
    EXPECT_EQ(m_plugins.Save(path, image, false, m_plugins.FindBuiltinProcess(kQvfSaverId), 0, 0), PIRC_OK)
        << name;
    return path;
  }
  CImgInf Read(const std::string& name) {
    // On a failed load the failure is recorded and the image is returned as it stands, so callers'
    // pixel checks then fail rather than crash the test.
    CImgInf image;
    EXPECT_EQ(m_plugins.Load(Path(name), image, false, -1), PIRC_OK) << name;
    return image;
  }

  testutil::TempDir m_dir;
  BuiltinHost m_host;
  CPluginMng m_plugins;
};

// A small palette image whose one bank holds the colours of testutil::Bank(count, seed).
CImgInf PaletteFile(int count, int seed = 0) {
  // Only bank 0 is replaced. Tests that build the same Bank(count, seed) again can then compare
  // their colours entry by entry with what the tool wrote.
  CImgInf image = testutil::PaletteImage(4, 4, count);
  image.m_aryPal[0] = testutil::Bank(count, seed);
  return image;
}

// Each case runs reduce with its options plus --save-settings, reads the .crs back, and compares
// it with default settings changed by the case's lambda. It then checks that the option appears in
// the help and that each bad value is refused.
TEST_F(ReduceCli, EveryOptionChangesTheSettingItNamesAndRefusesBadValues) {
  // The fixed-palette case below expects the colours of testutil::Bank(3) with alpha 255, so this
  // file's bank must hold exactly those three colours.
  const std::string palette = Write("fixed.qvf", testutil::PaletteImage(4, 4, 3));
  // The group image is never written: the case checks only that its path reaches the settings, so
  // the option must accept a file that does not exist yet.
  const std::string group = Path("group.bmp");
  // The option string's first word is the option the bad values are tried with. For --flags the
  // value is read as hex after 0x and as decimal otherwise, so 0100 gives 100, not 64, and
  // anything past 32 bits, signed or padded is refused.
  struct Case {
    std::string args;
    std::function<void(CColRdctPrm&)> change;
    std::vector<std::string> bad;  // values of the same option that are refused
  } cases[] = {
      {"--colours 16", [](CColRdctPrm& p) { p.m_nOutColNum = 16; }, {"1", "257", "4094", "x", "16x", ""}},
      {"--colors direct", [](CColRdctPrm& p) { p.m_nOutColNum = kDirectColourCount; }, {"indirect"}},
      {"--bits 565",
       [](CColRdctPrm& p) { std::copy_n("\5\6\5\0", 4, p.m_byDepth); },
       {"9,8,8,8", "0,8,8,8", "8,8,8,9", "8,8", "8,8,8,8,8", "5650", "8,,8,8"}},
      {"--bits 5551", [](CColRdctPrm& p) { std::copy_n("\5\5\5\1", 4, p.m_byDepth); }, {}},
      {"--bits 3328", [](CColRdctPrm& p) { std::copy_n("\3\3\2\10", 4, p.m_byDepth); }, {}},
      {"--bits 7,6,5,4", [](CColRdctPrm& p) { std::copy_n("\7\6\5\4", 4, p.m_byDepth); }, {}},
      {"--bits 3,3,2", [](CColRdctPrm& p) { std::copy_n("\3\3\2\0", 4, p.m_byDepth); }, {}},
      {"--pre-reduce", [](CColRdctPrm& p) { p.m_dwFlags |= CRF_PRE_REDUCE; }, {}},
      {"--plain-mask", [](CColRdctPrm& p) { p.m_dwFlags |= CRF_MASK; }, {}},
      {"--no-replicate-bits", [](CColRdctPrm& p) { p.m_dwFlags |= CRF_NO_REPLICATE; }, {}},
      {"--colour-space ntsc", [](CColRdctPrm& p) { p.m_nColSpcType = 1; }, {"lab", "4", "-1"}},
      {"--color-space 3", [](CColRdctPrm& p) { p.m_nColSpcType = 3; }, {}},
      {"--priority 0.5,-0.25,1",
       [](CColRdctPrm& p) {
         // The three comma-separated values of --priority land in the chroma, hue-balance and
         // alpha priorities in that order; a count other than three, an empty item or a value such
         // as 2 is refused.
         p.m_fPriIntentChroma = 0.5f;
         p.m_fPriHueBalance = -0.25f;
         p.m_fPriRgbAlpha = 1.0f;
       },
       {"0,0", "0,0,0,0", "2,0,0", "0,,0", "a,b,c"}},
      {"--luma-chroma -0.5",
       [](CColRdctPrm& p) { p.m_fPriIntentChroma = -0.5f; },
       {"1.5", "nan", "-inf", ""}},
      {"--hue-balance 0.75", [](CColRdctPrm& p) { p.m_fPriHueBalance = 0.75f; }, {"-1.01"}},
      {"--alpha-priority -1", [](CColRdctPrm& p) { p.m_fPriRgbAlpha = -1.0f; }, {"2"}},
      {"--dither diffusion", [](CColRdctPrm& p) { p.m_nDithMode = 2; }, {"3", "fancy"}},
      {"--dither pattern", [](CColRdctPrm& p) { p.m_nDithMode = 1; }, {}},
      {"--strength 0.25", [](CColRdctPrm& p) { p.m_fDithLevel = 0.25f; }, {"-0.1", "1.1", "0.5x"}},
      {"--no-dither-alpha", [](CColRdctPrm& p) { p.m_dwFlags |= CRF_ALPHA_NODITH; }, {}},
      {"--no-alpha", [](CColRdctPrm& p) { p.m_dwFlags &= ~uint32_t(CRF_ALPHA); }, {}},
      {"--no-alpha-extremes", [](CColRdctPrm& p) { p.m_dwFlags &= ~uint32_t(CRF_ALPHA_EDGE); }, {}},
      {"--no-alpha-weight", [](CColRdctPrm& p) { p.m_dwFlags &= ~uint32_t(CRF_ALPHA_WEIGHT); }, {}},
      {"--no-unify-invisible", [](CColRdctPrm& p) { p.m_dwFlags &= ~uint32_t(CRF_INVIS_UNIFY); }, {}},
      {"--invisible-colour 102030",
       [](CColRdctPrm& p) {
         // The six hex digits are red, green and blue: 102030 gives 0x10, 0x20 and 0x30, with
         // alpha 0. Unlike --transparent, no flag is switched on.
         p.m_colInvis = RGBA{0x10, 0x20, 0x30, 0};
       },
       {"12345G", "1234567"}},
      {"--early-transparent-test", [](CColRdctPrm& p) { p.m_dwFlags |= CRF_ALPHA_RAW_TEST; }, {}},
      {"--transparent '#00FF00'",
       [](CColRdctPrm& p) {
         // --transparent stores the colour with alpha 255 and also sets CRF_NUKI, so naming a
         // colour is enough to turn the transparent entry on.
         p.m_colNuki = RGBA{0, 255, 0, 255};
         p.m_dwFlags |= CRF_NUKI;
       },
       {"12345", "red"}},
      {"--use-transparent", [](CColRdctPrm& p) { p.m_dwFlags |= CRF_NUKI; }, {}},
      {"--transparent-black", [](CColRdctPrm& p) { p.m_dwFlags |= CRF_NUKI_BLACK; }, {}},
      {"--fixed-palette " + Quote(palette),
       [](CColRdctPrm& p) {
         // Loading the fixed palette copies each entry's RGB with alpha forced to 255, sets the
         // count to the file's three colours, and turns CRF_FIXPAL on.
         const CPalDatIf bank = testutil::Bank(3);
         for (int i = 0; i < 3; ++i)
           p.m_aFixPal[i] = RGBA{bank.m_pCol[i].r, bank.m_pCol[i].g, bank.m_pCol[i].b, 255};
         p.m_nFixPalColNum = 3;
         p.m_dwFlags |= CRF_FIXPAL;
       },
       {""}},
      {"--fixed-count 7", [](CColRdctPrm& p) { p.m_nFixPalColNum = 7; }, {"0", "257"}},
      {"--use-fixed-palette", [](CColRdctPrm& p) { p.m_dwFlags |= CRF_FIXPAL; }, {}},
      {"--group-image " + Quote(group),
       [&](CColRdctPrm& p) {
         // The lambda captures by reference because group is a local string; the path is kept as
         // given, with no check that the file exists.
         p.m_strGroupFile = group;
         p.m_dwFlags |= CRF_GROUP;
       },
       {""}},
      {"--group-ranges 4,0,8",
       [](CColRdctPrm& p) {
         // The listed counts fill entries from 1 upward: 4,0,8 gives entry 1 a count of 4 and
         // entry 3 a count of 8, and the 0 for entry 2 is left as the default object has it.
         p.m_aGroup[1].m_nCount = 4;
         p.m_aGroup[3].m_nCount = 8;
       },
       {"300", "1,2,3,4,5,6,7,8", "-1", "1,,2"}},
      {"--use-grouping", [](CColRdctPrm& p) { p.m_dwFlags |= CRF_GROUP; }, {}},
      {"--no-important-regions", [](CColRdctPrm& p) { p.m_dwFlags &= ~uint32_t(CRF_IMPRECT); }, {}},
      {"--important-weight 40", [](CColRdctPrm& p) { p.m_nImpRate = 40; }, {"0", "101"}},
      {"--flags 0x10004",
       [](CColRdctPrm& p) { p.m_dwFlags = 0x10004; },
       {"0x100000000", "-1", "4z", "0x", " 4"}},
      {"--flags 0100", [](CColRdctPrm& p) { p.m_dwFlags = 100; }, {}},
      // Switches set and clear their bit whatever the bit was before.
      {"--flags 0 --alpha --no-replicate-bits --no-dither-alpha --use-grouping --no-use-grouping",
       [](CColRdctPrm& p) { p.m_dwFlags = CRF_ALPHA | CRF_NO_REPLICATE | CRF_ALPHA_NODITH; },
       {}},
  };
  const std::string help = Reduce("--help").out;
  for (const auto& c : cases) {
    // The file is removed before each run, so LoadCrs cannot succeed on what an earlier case left
    // behind.
    const std::string crs = Path("o.crs");
    std::remove(crs.c_str());
    const testutil::CliRun r = Reduce(c.args + " --save-settings " + Quote(crs));
    ASSERT_EQ(r.status, 0) << c.args << "\n" << r.out;
    CColRdctPrm got;
    // A run that exits 0 but writes no settings file fails here rather than at the comparison.
    ASSERT_TRUE(got.LoadCrs(crs)) << c.args;
    CColRdctPrm want;
    c.change(want);
    // Validate normalises the expectation before comparing. A case whose change Validate would
    // undo leaves want at the defaults, and the next check reports that.
    want.Validate();
    // Guards against a case that would pass whatever the option did, because it expects the
    // default settings.
    EXPECT_FALSE(want == CColRdctPrm()) << c.args << ": the case changes nothing";
    EXPECT_TRUE(got == want) << c.args;

    const std::string option = c.args.substr(0, c.args.find(' '));
    // Only the option's own name is looked up: --no-alpha gives alpha and --colours 16 gives
    // colours. The help may list it plainly or as --[no-]name.
    const std::string name = option.substr(option.rfind("--no-", 0) == 0 ? 5 : 2);
    EXPECT_TRUE(help.find("--" + name) != std::string::npos ||
                help.find("--[no-]" + name) != std::string::npos)
        << option << " is missing from the help";
    for (const std::string& bad : c.bad) {
      const testutil::CliRun b =
          Reduce(option + " " + Quote(bad) + " --save-settings " + Quote(Path("bad.crs")));
      // Exit status 2 marks a refused command line, and the message must name the option it
      // refused.
      EXPECT_EQ(b.status, 2) << option << " " << bad << "\n" << b.out;
      EXPECT_NE(b.out.find(option), std::string::npos) << option << " " << bad << "\n" << b.out;
      EXPECT_TRUE(testutil::ReadFile(Path("bad.crs")).empty()) << option << " " << bad;
    }
  }
  // A value-taking option at the end of the line, a switch with a value's name, an unknown one.
  for (const char* args : {"--strength", "--bank", "--bank 100", "--bank -1", "--bank 1x", "--no-colours",
                           "--no-such", "--alpha=1"}) {
    // Each ends in --describe, so an accepted line would print a description and exit 0. Refusal
    // needs status 2 and the first six characters of the text in the message: --strength gives
    // --stre and --bank 100 gives --bank.
    const testutil::CliRun r = Reduce(std::string(args) + " --describe");
    EXPECT_EQ(r.status, 2) << args << "\n" << r.out;
    EXPECT_NE(r.out.find(std::string(args).substr(0, 6)), std::string::npos) << args << "\n" << r.out;
  }
}

TEST_F(ReduceCli, HelpGivesRangesDefaultsAndRefusedCombinations) {
  const testutil::CliRun r = Reduce("--help");
  ASSERT_EQ(r.status, 0) << r.out;
  // Each of these pieces must appear somewhere in the help: a setting's name in brackets, a
  // default, a range end, the --[no-] form of a switch, and a flag bit.
  for (const char* text : {"[DithLevel]", "Default: 0.8", "565", "4095", "Default: 0x8360", "--bank N",
                           "Refused by the engine", "--[no-]use-grouping", "[Flag 0x4000]"})
    EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n" << r.out;
}

// Options apply in order: a settings file is changed by what follows it and overrides what
// went before it; --current starts from the per-user store, which is never written.
TEST_F(ReduceCli, SettingsFilesAndCurrentSettingsInOrder) {
  // The file differs from the defaults in two settings, so a description that still shows 256
  // colours after --settings shows the file was not applied.
  CColRdctPrm eight;
  eight.m_nOutColNum = 8;
  eight.m_nDithMode = 1;
  ASSERT_TRUE(eight.SaveCrs(Path("eight.crs")));
  // The per-user store lives under the config folder that Env points XDG_CONFIG_HOME at; the
  // folders are created before the profile is written there.
  const std::string store = Path("config/Norrwick/Quovex/Quovo.ini");
  {
    // The block ends the profile objects before any run starts; the values reach the file only
    // through Flush.
    CColRdctPrm current;
    current.m_nOutColNum = 12;
    current.m_nColSpcType = 2;
    std::filesystem::create_directories(Path("config/Norrwick/Quovex"));
    CAppProfile app(store);
    ASSERT_TRUE(app.Load());
    CProfile prof(&app);
    ASSERT_TRUE(current.Save(prof, nullptr));
    ASSERT_TRUE(app.Flush());
  }
  // Bytes and modification time are taken now, so the end of the test can prove that no --current
  // run wrote the store, not even the same bytes.
  const auto storeBytes = testutil::ReadFile(store);
  const auto storeTime = std::filesystem::last_write_time(store);
  struct Case {
    std::string args;
    // The options are read in order. --colours 100 before --settings is overwritten by the file,
    // and after it the same option wins, as the fourth case shows with 100 colours and RGB888.
    std::string first, second, third;  // the first three lines of the description
  } cases[] = {
      {"", "256 色へ減色", "RGBA8888", "RGBモニタ用色空間"},
      {"--settings " + Quote(Path("eight.crs")), "8 色へ減色", "RGBA8888", "RGBモニタ用色空間"},
      {"--colours 100 --settings " + Quote(Path("eight.crs")), "8 色へ減色", "RGBA8888", "RGBモニタ用色空間"},
      {"--settings " + Quote(Path("eight.crs")) + " --colours 100 --bits 888", "100 色へ減色", "RGB888",
       "RGBモニタ用色空間"},
      {"--current", "12 色へ減色", "RGBA8888", "PAL用色空間"},
      {"--current --colours 20", "20 色へ減色", "RGBA8888", "PAL用色空間"},
      {"--current --settings " + Quote(Path("eight.crs")), "8 色へ減色", "RGBA8888", "RGBモニタ用色空間"},
  };
  for (const auto& c : cases) {
    const testutil::CliRun r = Reduce(c.args + " --describe");
    ASSERT_EQ(r.status, 0) << c.args << "\n" << r.out;
    // rfind at position 0 checks that the output starts with the three lines; later lines may be
    // anything.
    EXPECT_EQ(r.out.rfind(c.first + "\n" + c.second + "\n" + c.third + "\n", 0), 0u) << c.args << "\n"
                                                                                     << r.out;
    // The description must use LF line ends only, even though settings files use CRLF.
    EXPECT_EQ(r.out.find('\r'), std::string::npos);
  }
  // A whole reduction from the current settings leaves the store as it was.
  Write("src.qvf", testutil::DirectImage(16, 16));
  // A full reduction with --current must take the store's 12 colours, and the output palette must
  // then hold 12 entries.
  ASSERT_EQ(Reduce(Quote(Path("src.qvf")) + " " + Quote(Path("out.qvf")) + " --current").status, 0);
  EXPECT_EQ(Read("out.qvf").GetColNum(0), 12);
  EXPECT_EQ(testutil::ReadFile(store), storeBytes);
  EXPECT_EQ(std::filesystem::last_write_time(store), storeTime);
}

TEST_F(ReduceCli, SettingsFileWithoutTheSettingsIsRefused) {
  // A file with no section at all, one with only the common information section, one whose format
  // version is 200 and one that does not exist: all must be refused.
  testutil::WriteFile(Path("word.crs"), {'h', 'e', 'l', 'l', 'o', '\n'});
  const std::string other = "[SettingsCommonInformationSection]\r\n{\r\n  SettingFmtVers=100\r\n}\r\n";
  testutil::WriteFile(Path("other.crs"), std::vector<uint8_t>(other.begin(), other.end()));
  const std::string newer =
      "[SettingsCommonInformationSection]\r\n{\r\n  SettingFmtVers=200\r\n}\r\n"
      "[ColRdctPrm]\r\n{\r\n  OutColNum=12\r\n}\r\n";
  testutil::WriteFile(Path("newer.crs"), std::vector<uint8_t>(newer.begin(), newer.end()));
  for (const char* name : {"word.crs", "other.crs", "newer.crs", "missing.crs"}) {
    const testutil::CliRun r = Reduce("--settings " + Quote(Path(name)) + " --describe");
    // Status 1, not 2: the command line is valid but the file cannot be used. The message must
    // name the path, and no description may follow.
    EXPECT_EQ(r.status, 1) << name << "\n" << r.out;
    EXPECT_NE(r.out.find(Path(name)), std::string::npos) << name << "\n" << r.out;
    EXPECT_EQ(r.out.find("色へ減色"), std::string::npos) << name << ": the defaults ran\n" << r.out;
  }
  // The settings section with one key: the others keep their defaults.
  const std::string partial = "[ColRdctPrm]\r\n{\r\n  OutColNum=12\r\n}\r\n";
  testutil::WriteFile(Path("partial.crs"), std::vector<uint8_t>(partial.begin(), partial.end()));
  const testutil::CliRun r = Reduce("--settings " + Quote(Path("partial.crs")) + " --describe");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out,
            "12 "
            "色へ減色\nRGBA8888\nRGBモニタ用色空間\nディザ無し\nアルファ値も含めて減色する\n重要領域を有効に"
            "する\n");
  // A settings file that cannot be written.
  const testutil::CliRun w = Reduce("--save-settings " + Quote(Path("no/such/folder/a.crs")));
  EXPECT_EQ(w.status, 1);
  EXPECT_NE(w.out.find("保存に失敗しました。"), std::string::npos) << w.out;
}

// The description is compared as a whole, so a line the run would not use must be absent, not just
// some lines present.
TEST_F(ReduceCli, DescribePrintsWhatARunWillDo) {
  struct Case {
    const char* args;
    const char* text;
  } cases[] = {
      // Direct colour lists none of the palette switches, whatever is set.
      {"--colours direct --bits 565 --use-fixed-palette --transparent FF00FF --use-grouping",
       "ダイレクトカラー減色\nRGB565\nRGBモニタ用色空間\nディザ無し\n"},
      {"--colours 16 --no-alpha --transparent FF00FF --dither diffusion --colour-space uniform "
       "--use-grouping",
       "16 色へ減色\nRGBA8888\nRGB均等色空間\n誤差拡散\n透明色(ヌキ)指定を行う\nグルーピング減色を行う\n"
       "重要領域を有効にする\n"},
  };
  for (const auto& c : cases) {
    const testutil::CliRun r = Reduce(std::string(c.args) + " --describe");
    EXPECT_EQ(r.status, 0) << c.args;
    // In the second case --no-alpha removes the alpha line and --transparent adds its line even
    // though --use-transparent is not given.
    EXPECT_EQ(r.out, c.text) << c.args;
  }
}

TEST_F(ReduceCli, FixedPaletteStaysInPlace) {
  // The 16 fixed colours from PaletteFile(16) are kept here, so the output entries can be compared
  // with the file's own bank.
  const CImgInf fixed = PaletteFile(16);
  Write("fixed.qvf", fixed);
  Write("src.qvf", testutil::DirectImage(32, 32));
  struct Case {
    const char* extra;
    int firstFixed;  // entries before it are the transparent entry
  } cases[] = {{"", 0}, {"--transparent 123456", 1}};
  for (const auto& c : cases) {
    const testutil::CliRun r =
        Reduce(Quote(Path("src.qvf")) + " " + Quote(Path("out.qvf")) + " --colours 40 --fixed-palette " +
               Quote(Path("fixed.qvf")) + " " + c.extra);
    ASSERT_EQ(r.status, 0) << r.out;
    const CImgInf out = Read("out.qvf");
    // 40 colours are asked for and 16 are fixed, so the reduction fills the other entries after
    // the fixed ones.
    ASSERT_EQ(out.GetColNum(0), 40);
    if (c.firstFixed == 1) {
      const RGBA t = out.m_aryPal[0].m_pCol[0];
      // Only RGB is compared for the transparent entry: 123456 gives 0x12, 0x34 and 0x56, whatever
      // alpha the tool stores there.
      EXPECT_EQ((RGBA{t.r, t.g, t.b, 0}), (RGBA{0x12, 0x34, 0x56, 0}));
    }
    for (int i = c.firstFixed; i < 16; ++i) {
      const RGBA f = fixed.m_aryPal[0].m_pCol[i];
      // Fixed entries must keep their index and colour exactly, with alpha 255 as loading the
      // fixed palette sets it.
      EXPECT_EQ(out.m_aryPal[0].m_pCol[i], (RGBA{f.r, f.g, f.b, 255})) << c.extra << " entry " << i;
    }
  }
}

TEST_F(ReduceCli, GroupImageSplitsTheIndexRanges) {
  Write("src.qvf", testutil::DirectImage(16, 16));
  // Left half black (group 0), right half red (group 1).
  CImgInf group = testutil::DirectImage(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      uint8_t* c = group.m_aryImg[0].Cell(x, y);
      c[0] = x < 8 ? 0 : 255;
      c[1] = c[2] = 0;
    }
  Write("group.qvf", group);
  const std::string run =
      Quote(Path("src.qvf")) + " " + Quote(Path("out.qvf")) + " --colours 16 --group-ranges 6 ";
  testutil::CliRun r = Reduce(run + "--group-image " + Quote(Path("group.qvf")));
  ASSERT_EQ(r.status, 0) << r.out;
  const CImgInf out = Read("out.qvf");
  std::set<int> left, right;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) (x < 8 ? left : right).insert(out.m_aryImg[0].Cell(x, y)[0]);
  EXPECT_LE(*left.rbegin(), 9);
  EXPECT_GE(*right.begin(), 10);
  EXPECT_LE(*right.rbegin(), 15);
  // More than four distinct indices on each side shows that both groups were actually reduced, not
  // filled with one colour.
  EXPECT_GT(left.size(), 4u);
  EXPECT_GT(right.size(), 4u);
  // Grouping on without a group image: the engine refuses it.
  r = Reduce(run + "--use-grouping");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("グルーピング画像の読み込みに失敗したため減色を中断しました"), std::string::npos)
      << r.out;
}

TEST_F(ReduceCli, BitsLowerTheLevelsOfADirectColourRun) {
  Write("src.qvf", testutil::DirectImage(64, 64));
  auto levels = [&](const std::string& bits) {
    const testutil::CliRun r =
        Reduce(Quote(Path("src.qvf")) + " " + Quote(Path("out.qvf")) + " --colours 4095 " + bits);
    EXPECT_EQ(r.status, 0) << r.out;
    const CImgInf out = Read("out.qvf");
    std::set<int> channel[3];
    EXPECT_EQ(out.GetImgType(0), IMGTYPE_DIR);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x)
        for (int k = 0; k < 3; ++k) channel[k].insert(out.m_aryImg[0].Cell(x, y)[k]);
    // Counts of distinct values per channel, in red, green, blue order.
    return std::vector<size_t>{channel[0].size(), channel[1].size(), channel[2].size()};
  };
  const std::vector<size_t> full = levels("");
  // A 64×64 gradient at full depth has more than 32 levels in red and green.
  EXPECT_GT(full[0], 32u);
  EXPECT_GT(full[1], 32u);
  const std::vector<size_t> low = levels("--bits 565");
  // 565 allows at most 2^5 = 32 red levels, 2^6 = 64 green and 32 blue; more than 16 red levels
  // shows the gradient was not flattened further.
  EXPECT_LE(low[0], 32u);
  EXPECT_GT(low[0], 16u);
  EXPECT_LE(low[1], 64u);
  EXPECT_GT(low[1], 16u);
  EXPECT_LE(low[2], 32u);
}

TEST_F(ReduceCli, BankChoosesThePaletteOfAPaletteSource) {
  // Two palette banks, which is why --bank 2 below is out of range.
  const CImgInf src = testutil::PaletteImage(8, 8, 16, 2);
  Write("src.qvf", src);
  for (int bank : {0, 1}) {
    const testutil::CliRun r =
        Reduce(Quote(Path("src.qvf")) + " " + Quote(Path("out.qvf")) + " --bank " + std::to_string(bank));
    ASSERT_EQ(r.status, 0) << r.out;
    const CImgInf out = Read("out.qvf");
    // Sixteen colours fit in the palette: every pixel keeps its colour in that bank.
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        RGBA want, got;
        // The source pixel is read through the chosen bank and the output through its only bank;
        // alpha is zeroed on both sides, so only RGB is compared.
        ASSERT_TRUE(src.GetPixel(0, x, y, bank, want));
        ASSERT_TRUE(out.GetPixel(0, x, y, 0, got));
        EXPECT_EQ((RGBA{got.r, got.g, got.b, 0}), (RGBA{want.r, want.g, want.b, 0}))
            << bank << " " << x << "," << y;
      }
  }
  const testutil::CliRun r = Reduce(Quote(Path("src.qvf")) + " " + Quote(Path("out.qvf")) + " --bank 2");
  // A bank past the source's count is refused with status 2, and the message gives the count.
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("2 palette banks"), std::string::npos) << r.out;
}

TEST_F(ReduceCli, SavedSettingsReproduceTheRun) {
  Write("src.qvf", testutil::DirectImage(48, 40, 1, true));
  // The fixed-palette file uses seed 7, so its colours differ from the defaults that
  // PaletteFile(count) would give.
  Write("fixed.qvf", PaletteFile(5, 7));
  // Values the settings file keeps to three decimals, truncated, are among them.
  const std::string options =
      "--colours 24 --bits 5,6,5,4 --dither diffusion --strength 0.35 "
      "--priority 0.35,-0.35,0.65 --colour-space ntsc --fixed-palette " +
      Quote(Path("fixed.qvf")) + " --transparent 102030 --no-alpha-extremes";
  const std::string io = Quote(Path("src.qvf")) + " ";
  // Run a uses the options and saves them; b loads only the saved file; c repeats the options
  // without saving. All three outputs must be byte for byte the same.
  ASSERT_EQ(
      Reduce(io + Quote(Path("a.qvf")) + " " + options + " --save-settings " + Quote(Path("s.crs"))).status,
      0);
  ASSERT_EQ(Reduce(io + Quote(Path("b.qvf")) + " --settings " + Quote(Path("s.crs"))).status, 0);
  ASSERT_EQ(Reduce(io + Quote(Path("c.qvf")) + " " + options).status, 0);
  const auto a = testutil::ReadFile(Path("a.qvf"));
  // An empty a would make the equalities below pass trivially.
  ASSERT_FALSE(a.empty());
  EXPECT_TRUE(a == testutil::ReadFile(Path("b.qvf"))) << "b.qvf differs";
  EXPECT_TRUE(a == testutil::ReadFile(Path("c.qvf"))) << "c.qvf differs";
  // Saving the loaded settings again and running from that file also gives the same bytes.
  ASSERT_EQ(Reduce(io + Quote(Path("d.qvf")) + " --settings " + Quote(Path("s.crs")) + " --save-settings " +
                   Quote(Path("t.crs")))
                .status,
            0);
  ASSERT_EQ(Reduce(io + Quote(Path("e.qvf")) + " --settings " + Quote(Path("t.crs"))).status, 0);
  EXPECT_TRUE(a == testutil::ReadFile(Path("d.qvf"))) << "d.qvf differs";
  EXPECT_TRUE(a == testutil::ReadFile(Path("e.qvf"))) << "e.qvf differs";
}

// --refine changes the palette and not the settings file; --threads never changes a byte;
// --current takes the desktop program's refinement choice; bad counts are refused.
TEST_F(ReduceCli, RefineAndThreadsAreRunOptions) {
  CImgInf src = testutil::DirectImage(160, 120);
  uint32_t seed = 3;
  // A linear congruential step writes its top byte into byte 2 of each four-byte pixel, giving the
  // picture many colours and a result that a refinement can change.
  for (size_t i = 0; i < src.m_aryImg[0].PixelCount(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    src.m_aryImg[0].m_pData[i * 4 + 2] = uint8_t(seed >> 24);
  }
  Write("src.qvf", src);
  const std::string in = Quote(Path("src.qvf")) + " ";
  auto run = [&](const std::string& out, const std::string& options) {
    // Each run asks for 32 colours, and the options add only the run controls under test.
    const testutil::CliRun r = Reduce(in + Quote(Path(out)) + " --colours 32 " + options);
    EXPECT_EQ(r.status, 0) << options << "\n" << r.out;
    return testutil::ReadFile(Path(out));
  };
  // One thread, seven threads and the default thread count must produce identical bytes.
  const auto plain = run("plain.qvf", "--threads 1");
  EXPECT_TRUE(plain == run("plain7.qvf", "--threads 7"));
  EXPECT_TRUE(plain == run("plain0.qvf", ""));
  const auto refined = run("refined.qvf", "--refine --threads 1");
  // Refinement must change the output; otherwise the equalities that follow would prove nothing.
  EXPECT_FALSE(refined == plain);
  EXPECT_TRUE(refined == run("refined2.qvf", "--refine --threads 2"));
  // An iteration count alone turns refinement on, and 12 gives the same bytes as --refine.
  EXPECT_TRUE(refined == run("refined12.qvf", "--refine-iterations 12"));
  // The later switch wins, so --no-refine after --refine gives the plain result.
  EXPECT_TRUE(plain == run("norefine.qvf", "--refine --no-refine"));

  // The refinement is no setting: the saved file is the plain one's.
  ASSERT_EQ(Reduce("--refine --save-settings " + Quote(Path("r.crs"))).status, 0);
  ASSERT_EQ(Reduce("--save-settings " + Quote(Path("p.crs"))).status, 0);
  EXPECT_EQ(testutil::ReadFile(Path("r.crs")), testutil::ReadFile(Path("p.crs")));

  // The desktop program's choice, read by --current.
  const std::string store = Path("config/Norrwick/Quovex/Quovo.ini");
  std::filesystem::create_directories(Path("config/Norrwick/Quovex"));
  {
    CAppProfile app(store);
    ASSERT_TRUE(app.Load());
    // Only the refinement choice is saved to the store. --current must then refine, and a later
    // --no-refine still overrides it.
    CRdctRefinePrm choice;
    choice.m_nRefine = 1;
    ASSERT_TRUE(choice.SaveAppDefault(&app));
    ASSERT_TRUE(app.Flush());
  }
  EXPECT_TRUE(refined == run("current.qvf", "--current --colours 32"));
  EXPECT_TRUE(plain == run("current-off.qvf", "--current --colours 32 --no-refine"));

  // The best quality: its own result, the same for any thread count, refined even when asked
  // not to be beforehand, back to the plain run with --quality standard, and read by --current.
  const auto best = run("best.qvf", "--quality best --threads 1");
  EXPECT_FALSE(best == plain);
  EXPECT_FALSE(best == refined);
  // --no-refine before --quality best does not stop the refinement, and the thread count does not
  // change the bytes.
  EXPECT_TRUE(best == run("best2.qvf", "--no-refine --quality best --threads 2"));
  // The later --quality standard undoes best and gives the plain bytes.
  EXPECT_TRUE(plain == run("standard.qvf", "--quality best --quality standard"));
  {
    CAppProfile app(store);
    ASSERT_TRUE(app.Load());
    CRdctRefinePrm choice;
    choice.m_nRefine = 0;
    // Refine is off but quality is best, so the --current run must still give best's bytes.
    choice.m_nQuality = RDCT_QUALITY_BEST;
    ASSERT_TRUE(choice.SaveAppDefault(&app));
    ASSERT_TRUE(app.Flush());
  }
  EXPECT_TRUE(best == run("current-best.qvf", "--current --colours 32"));

  for (const char* bad : {"--threads 65", "--threads -1", "--threads x", "--refine-iterations 101",
                          "--refine-iterations -2", "--quality fast", "--quality Best", "--quality"}) {
    // A thread count past 64 or below 0, an iteration count past 100 or below −1, a quality name
    // the tool does not accept (matching is case-sensitive), and a missing value are each refused
    // with status 2.
    const testutil::CliRun r = Reduce(std::string(bad) + " --describe");
    EXPECT_EQ(r.status, 2) << bad << "\n" << r.out;
  }
  const std::string help = Reduce("--help").out;
  for (const char* text : {"--refine", "--no-refine", "--refine-iterations N", "--threads N"})
    EXPECT_NE(help.find(text), std::string::npos) << text;
}

}  // namespace
