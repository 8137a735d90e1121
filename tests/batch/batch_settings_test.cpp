// Batch settings files, batch lists, the commands' table and the input enumeration.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "batch/bat_cnv_prm.h"
#include "batch/batch_list.h"
#include "batch/cnv_cmd.h"
#include "batch/file_enum.h"
#include "batch/file_size_limit.h"
#include "batch/rdct_run.h"
#include "formats/builtin_table.h"
#include "formats/plugin_manager.h"
#include "model/img_inf.h"
#include "reduce/col_rdct_prm.h"
#include "settings/prof_mng.h"
#include "support/image_builders.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using testutil::ReadFile;
using testutil::TempDir;
using testutil::WriteFile;

namespace {

// Fixture shared by the tests: it scans the plugin folder with the built-in plugins, then points
// the command environment at its own current reduction settings and plugin manager; since env
// holds raw pointers to these members, a copied Env would still point at the source's members.
struct Env {
  BuiltinHost host;
  CPluginMng mng{std::string(QUOVEX_BIN_DIR) + "/Plugins"};
  CColRdctPrm current;
  CnvCmdEnv env;
  Env() {
    // The scan runs in the constructor, so every test sees the built-in formats before it creates
    // any command or loads any file.
    mng.Scan(BuiltinPlugins(), &host);
    env.currentRdct = &current;
    env.plugins = &mng;
  }
};

void WriteText(const std::string& path, const std::string& text) {
  WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// Builds a minimal settings file with CRLF endings: the common section carries the format type and
// version, then the body goes inside BatCnv, e.g. Bcs(100, "BatchConvertSettings", "
// Type=9\r\n") gives a version 100 file of type 9.
std::string Bcs(int version, const char* type, const char* body) {
  return std::string("[SettingsCommonInformationSection]\r\n{\r\n  SettingFmtType=") + type +
         "\r\n  SettingFmtVers=" + std::to_string(version) +
         "\r\n}\r\n[BatchConvertSettings]\r\n{\r\n  [BatCnv]\r\n  {\r\n" + body + "  }\r\n}\r\n";
}

}  // namespace

TEST(ConversionCommands, NamesInTypeOrderAndWhichHaveSettings) {
  Env e;
  const char* names[] = {"ファイルフォーマット変換",
                         "減色",
                         "共通パレット減色",
                         "共通パレットの作成",
                         "ファイルサイズ制限減色",
                         "色調調整",
                         "スケーリング",
                         "画像サイズ",
                         "回転",
                         "左右反転",
                         "上下反転",
                         "画像シフト",
                         "ダイレクトカラーに変換",
                         "スウィズル",
                         "完全透明境界カラー拡張",
                         "完全透明部分の色統一",
                         "クロマキー"};
  // Type indices and names must line up one to one; the table holds 17 names, so index 17 and -1
  // below fall outside the valid types and create nothing.
  for (int t = 0; t < kCnvCmdTypeCount; ++t) EXPECT_STREQ(CnvCmdName(t), names[t]) << t;
  EXPECT_EQ(CreateCnvCmd(-1, e.env), nullptr);
  EXPECT_EQ(CreateCnvCmd(17, e.env), nullptr);
  // Types 0, 9, 10 and 12 take no parameters, while 1 to 4 (the reduction family) do.
  for (int t : {0, 9, 10, 12}) {
    auto cmd = CreateCnvCmd(t, e.env);
    ASSERT_TRUE(cmd) << t;
    EXPECT_FALSE(cmd->HasSettings()) << t;
  }
  for (int t : {1, 2, 3, 4}) {
    auto cmd = CreateCnvCmd(t, e.env);
    ASSERT_TRUE(cmd) << t;
    EXPECT_TRUE(cmd->HasSettings()) << t;
  }
}

// Commands act on whatever m_pImage points to; flipping the same image twice must give back the
// original content.
TEST(ConversionCommands, ExecuteWorksOnACopyAndReportsModelFailures) {
  Env e;
  CImgInf direct = testutil::DirectImage(3, 2);
  const CImgInf before = direct;
  auto flip = CreateCnvCmd(CNVCMD_FLIP_H, e.env);
  flip->m_pImage = &direct;
  // A null progress callback is accepted, so the command runs without reporting progress.
  EXPECT_EQ(flip->Execute(nullptr, 0, nullptr), CNVRC_OK);
  CImgInf twice = direct;
  flip->m_pImage = &twice;
  EXPECT_EQ(flip->Execute(nullptr, 0, nullptr), CNVRC_OK);
  EXPECT_TRUE(testutil::SameContent(twice, before));

  // To direct colour: a palette image converts; a direct image without a bank fails and stays.
  CImgInf pal = testutil::PaletteImage(4, 4, 16);
  auto dir = CreateCnvCmd(CNVCMD_DIR_COL, e.env);
  dir->m_pImage = &pal;
  EXPECT_EQ(dir->Execute(nullptr, 0, nullptr), CNVRC_OK);
  EXPECT_EQ(pal.GetImgType(0), IMGTYPE_DIR);
  CImgInf noBank = testutil::DirectImage(4, 4);
  const CImgInf noBankBefore = noBank;
  dir->m_pImage = &noBank;
  // The failure leaves noBank as it was, so a failed command never half-modifies its target.
  EXPECT_EQ(dir->Execute(nullptr, 0, nullptr), CNVRC_FAILED);
  EXPECT_EQ(dir->GetMessage(), "エラーが発生しました");
  EXPECT_TRUE(testutil::SameContent(noBank, noBankBefore));
}

TEST(ConversionCommands, EveryImageOperationRunsWithItsDefaults) {
  Env e;
  // These are the types not covered by the first test: each one has parameters, shows a non-empty
  // description and succeeds with its default settings on a 12 by 8 direct image.
  for (int type : {5, 6, 7, 8, 11, 13, 14, 15, 16}) {
    auto cmd = CreateCnvCmd(type, e.env);
    ASSERT_TRUE(cmd) << type;
    EXPECT_TRUE(cmd->HasSettings()) << type;
    EXPECT_FALSE(cmd->GetText().empty()) << type;
    CImgInf image = testutil::DirectImage(12, 8, 1, true);
    cmd->m_pImage = &image;
    EXPECT_EQ(cmd->Execute(nullptr, 0, nullptr), CNVRC_OK) << type << " " << cmd->GetMessage();
    EXPECT_TRUE(image.IsValid()) << type;
  }
  // The identity swizzle leaves the image as it was.
  auto swizzle = CreateCnvCmd(CNVCMD_SWIZZLE, e.env);
  CImgInf image = testutil::DirectImage(5, 4, 1, true);
  const CImgInf before = image;
  swizzle->m_pImage = &image;
  EXPECT_EQ(swizzle->Execute(nullptr, 0, nullptr), CNVRC_OK);
  EXPECT_TRUE(testutil::SameContent(image, before));
  // An abort from the progress callback gives result 1 and the abort text; the image stays.
  auto rot = CreateCnvCmd(CNVCMD_IMG_ROT, e.env);
  CImgInf big = testutil::DirectImage(64, 64);
  const CImgInf bigBefore = big;
  rot->m_pImage = &big;
  // Any callback that returns 1 stops the rotation, which reports CNVRC_ABORTED and leaves the 64
  // by 64 image unchanged.
  EXPECT_EQ(rot->Execute([](int, intptr_t, void*) { return 1; }, 0, nullptr), CNVRC_ABORTED);
  EXPECT_EQ(rot->GetMessage(), "中断しました");
  EXPECT_TRUE(testutil::SameContent(big, bigBefore));
}

TEST(ConversionCommands, ReductionCommandsFollowTheCurrentSettings) {
  Env e;
  e.current.m_nOutColNum = 37;
  auto cmd = CreateCnvCmd(CNVCMD_COL_RDCT, e.env);
  // LoadAppDefault copies the environment's current reduction settings into the command, so 37
  // appears; SaveAppDefault copies the command's back, so 12 reaches e.current.
  cmd->LoadAppDefault();
  EXPECT_EQ(ColRdctPrmOf(*cmd)->m_nOutColNum, 37);
  ColRdctPrmOf(*cmd)->m_nOutColNum = 12;
  cmd->SaveAppDefault();
  EXPECT_EQ(e.current.m_nOutColNum, 12);
}

TEST(BatchSettingsFile, SaveLoadSaveIsByteIdentical) {
  Env e;
  TempDir dir;
  // Three cases: a command without parameters, a plain reduction, and the file-size-limited
  // reduction.
  for (int type : {CNVCMD_FLIP_H, CNVCMD_COL_RDCT, CNVCMD_COL_RDCT_FILE_SIZE}) {
    BatCnvPrm prm(e.env);
    prm.SetType(type);
    prm.m_strInFolder = "/data/in";
    prm.m_strOutFolder = "/data/out";
    prm.m_strInFltrName = "対応するファイル";
    prm.m_bLogOut = 1;
    prm.m_strLogFile = "/data/log.txt";
    // ColRdctPrmOf gives null for commands without reduction parameters, so only the two reduction
    // types get 64 colours.
    if (CColRdctPrm* c = ColRdctPrmOf(*prm.m_pCmd)) c->m_nOutColNum = 64;
    const std::string a = dir / "a.bcs", b = dir / "b.bcs";
    ASSERT_TRUE(SaveBatchSettings(prm, a, e.mng)) << type;
    BatCnvPrm back(e.env);
    ASSERT_TRUE(LoadBatchSettings(back, a, e.mng)) << type;
    EXPECT_EQ(back.m_nType, type);
    EXPECT_EQ(back.m_strInFolder, "/data/in");
    EXPECT_EQ(back.m_strLogFile, "/data/log.txt");
    ASSERT_TRUE(SaveBatchSettings(back, b, e.mng)) << type;
    // Byte equality of the two saves shows that loading restores every field the save writes and
    // that saving is deterministic.
    EXPECT_EQ(ReadFile(a), ReadFile(b)) << type;
    const std::vector<uint8_t> bytes = ReadFile(a);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find(";   一括変換設定ファイル"), std::string::npos);
    // Commands without parameters write no converter section.
    EXPECT_EQ(text.find("[ConverterSettings]") != std::string::npos, type != CNVCMD_FLIP_H) << type;
    if (type != CNVCMD_FLIP_H) {
      // Loading a reduction command's file also copies its parameters into the environment's
      // current settings, so 64 appears there.
      EXPECT_EQ(e.current.m_nOutColNum, 64);  // loading made them current
    }
  }
}

// Versions 100 and 199 load and 200 is refused; types 20 and -3 are out of range and fall back to
// type 1; a different format type is refused.
TEST(BatchSettingsFile, VersionTypeAndCommandRules) {
  Env e;
  TempDir dir;
  struct Case {
    int version;
    const char* fmtType;
    const char* body;
    bool loads;
    int type;
  } cases[] = {
      {100, "BatchConvertSettings", "    Type=9\r\n", true, 9},
      {199, "BatchConvertSettings", "    Type=10\r\n", true, 10},
      {200, "BatchConvertSettings", "    Type=10\r\n", false, 0},
      {100, "BatchConvertSettings", "    Type=20\r\n", true, 1},
      {100, "BatchConvertSettings", "    Type=-3\r\n", true, 1},
      {100, "ColRdctPrm", "    Type=9\r\n", false, 0},
  };
  for (const Case& c : cases) {
    const std::string path = dir / "t.bcs";
    WriteText(path, Bcs(c.version, c.fmtType, c.body));
    BatCnvPrm prm(e.env);
    // A sentinel: a refused load must leave every field of prm as it was.
    prm.m_strInFolder = "unchanged";
    EXPECT_EQ(LoadBatchSettings(prm, path, e.mng), c.loads) << c.version << " " << c.fmtType;
    if (c.loads) {
      EXPECT_EQ(prm.m_nType, c.type);
      ASSERT_TRUE(prm.m_pCmd);
      EXPECT_EQ(prm.m_pCmd->Type(), c.type);
    } else {
      EXPECT_EQ(prm.m_strInFolder, "unchanged");
    }
  }
  BatCnvPrm prm(e.env);
  // A file that does not exist fails to load.
  EXPECT_FALSE(LoadBatchSettings(prm, dir / "missing.bcs", e.mng));
}

// A file that holds neither the common section nor the settings' own is refused rather than
// run as the defaults; one written by hand without the common section still loads.
TEST(BatchSettingsFile, FilesWithoutTheirSectionsAreRefused) {
  Env e;
  TempDir dir;
  struct Case {
    const char* content;
    bool bcs, bcl;
  } cases[] = {
      {"", false, false},
      {"garbage\x01 not a settings file\n", false, false},
      {"[Unrelated]\r\n{\r\n  Key=1\r\n}\r\n", false, false},
      {"[BatchConvertSettings]\r\n{\r\n  [BatCnv]\r\n  {\r\n    Type=1\r\n  }\r\n}\r\n", true, false},
      {"[BatchConvertSettingsFileList]\r\n{\r\n  FileListNum=1\r\n  File0000=/x.bcs\r\n}\r\n", false,
       true},
  };
  // Each content is written both as a settings file and as a list file, so a file with only one
  // kind of section loads as that kind only.
  for (const Case& c : cases) {
    WriteText(dir / "t.bcs", c.content);
    BatCnvPrm prm(e.env);
    EXPECT_EQ(LoadBatchSettings(prm, dir / "t.bcs", e.mng), c.bcs) << c.content;
    WriteText(dir / "t.bcl", c.content);
    CBatchList list;
    EXPECT_EQ(list.Load(dir / "t.bcl"), c.bcl) << c.content;
  }
}

TEST(BatchList, LimitsOrderAndUntrustedCounts) {
  TempDir dir;
  CBatchList list;
  // The list takes exactly kMaxBatchListEntries, 512 entries, and the next Add fails without
  // changing the count.
  for (int i = 0; i < kMaxBatchListEntries; ++i) ASSERT_TRUE(list.Add("/b/" + std::to_string(i) + ".bcs"));
  EXPECT_FALSE(list.Add("/b/513.bcs"));
  EXPECT_EQ(list.Count(), 512);
  ASSERT_TRUE(list.Save(dir / "l.bcl"));
  CBatchList back;
  ASSERT_TRUE(back.Load(dir / "l.bcl"));
  EXPECT_EQ(back.Files(), list.Files());
  // Move(0, 3) takes the first entry out and puts it back at index 3, so entries 1 to 3 shift down
  // one place: 1, 2, 3, 0.
  ASSERT_TRUE(back.Move(0, 3));
  EXPECT_EQ(back.Files()[3], "/b/0.bcs");
  EXPECT_EQ(back.Files()[0], "/b/1.bcs");

  // A count beyond the limit reads at most 512 entries; a negative one reads none.
  for (const char* count : {"100000000", "-5"}) {
    WriteText(dir / "h.bcl",
              std::string("[SettingsCommonInformationSection]\r\n{\r\n  "
                          "SettingFmtType=BatchConvertSettingsFileList\r\n  SettingFmtVers=100\r\n}\r\n"
                          "[BatchConvertSettingsFileList]\r\n{\r\n  FileListNum=") +
                  count + "\r\n  File0000=/x.bcs\r\n}\r\n");
    CBatchList hostile;
    // The load still succeeds; only the number of entries read is bounded.
    ASSERT_TRUE(hostile.Load(dir / "h.bcl"));
    EXPECT_LE(hostile.Count(), 512);
  }
}

TEST(InputFiles, WildcardsIgnoreCaseAndListsAreSorted) {
  struct Case {
    const char* patterns;
    const char* name;
    bool match;
  } cases[] = {
      {"*.png", "a.PNG", true},   {"*.png;*.bmp", "x.Bmp", true}, {"*.png", "a.png.txt", false},
      {"", "a.png", false},       {"*.*", "noext", true},         {"a?c.*", "abc.gif", true},
      {"a?c.*", "ac.gif", false}, {"*", "anything", true},
  };
  // Patterns are separated by semicolons, compare without case and must match the whole name; an
  // empty pattern matches nothing, ? stands for exactly one character, and "*.*" also matches a
  // name without a dot.
  for (const Case& c : cases)
    EXPECT_EQ(MatchesPatterns(c.patterns, c.name), c.match) << c.patterns << " " << c.name;
  EXPECT_EQ(PatternExtension("*.bmp"), "bmp");
  // With several patterns, the extension returned here is the last pattern's.
  EXPECT_EQ(PatternExtension("*.tif;*.tiff"), "tiff");

  TempDir dir;
  fs::create_directories(dir / "sub/deeper");
  for (const char* n : {"c.png", "a.png", "b.txt", "sub/z.PNG", "sub/deeper/y.png"}) WriteText(dir / n, "x");
  std::vector<std::string> files;
  // Without recursion only the top folder is read: b.txt fails the pattern, and the names come
  // sorted, so a.png precedes c.png.
  ASSERT_TRUE(EnumerateInputFiles(dir.path(), "*.png", false, files));
  EXPECT_EQ(files, (std::vector<std::string>{"a.png", "c.png"}));
  ASSERT_TRUE(EnumerateInputFiles(dir.path(), "*.png", true, files));
  // Recursive results are paths relative to the root, sorted bytewise: "sub/deeper" precedes
  // "sub/z" because d sorts before z, and z.PNG matches despite its case.
  EXPECT_EQ(files, (std::vector<std::string>{"a.png", "c.png", "sub/deeper/y.png", "sub/z.PNG"}));
  // A missing root folder makes enumeration fail.
  EXPECT_FALSE(EnumerateInputFiles(dir / "missing", "*.png", true, files));
}

TEST(FileSizeLimit, OptionsRecordAndSteps) {
  FSzLmCrdOpt opt;
  // The default limit is 100 KB, i.e. 100 × 1024 = 102,400 bytes.
  EXPECT_EQ(opt.LimitBytes(), 100u * 1024u);
  opt.m_nLimVal = 100000000;
  opt.m_nRadix = FSzLmCrdOpt::kMegabytes;
  EXPECT_EQ(opt.LimitBytes(), 100000000ull * 1048576ull);  // beyond 32 bits
  // The default format is GIF, and the text groups the byte count in thousands: 100,000,000 ×
  // 1,048,576 = 104,857,600,000,000.
  EXPECT_EQ(opt.GetText(), "GIFフォーマット\r\n104,857,600,000,000 バイト\r\n");
  opt.m_nFileFormat = FSzLmCrdOpt::kPng;
  opt.m_nLimVal = 999;
  opt.m_nRadix = FSzLmCrdOpt::kBytes;
  EXPECT_EQ(opt.GetText(), "PNGフォーマット\r\n999 バイト\r\n");
  // 8 is log2 of 256 and 1 is log2 of 2.
  EXPECT_EQ(FileSizeSearchSteps(256), 8);
  EXPECT_EQ(FileSizeSearchSteps(2), 1);
  EXPECT_EQ(GroupThousands(1234), "1,234");
  EXPECT_EQ(GroupThousands(123), "123");
}

TEST(FileSizeLimit, SearchFindsTheLargestFittingCountAndCleansUp) {
  Env e;
  TempDir tmp;
  // TMPDIR sends the search's trial files into tmp, so the final check can confirm none remain.
  setenv("TMPDIR", tmp.path().c_str(), 1);
  CImgInf image;
  image.SetImgNum(1);
  image.m_aryImg[0].Create(IMGTYPE_DIR, 48, 48);
  // Four bytes per pixel with alpha 255; the channels vary with the index so the image holds many
  // colours, and its saved size depends on the colour count.
  for (int i = 0; i < 48 * 48; ++i) {
    uint8_t* p = image.m_aryImg[0].m_pData + size_t(i) * 4;
    p[0] = uint8_t(i * 13);
    p[1] = uint8_t(i * 7 + i / 48);
    p[2] = uint8_t(i / 9);
    p[3] = 255;
  }
  CColRdctPrm prm;
  prm.m_nOutColNum = 256;
  FSzLmCrdOpt opt;
  opt.m_nRadix = FSzLmCrdOpt::kBytes;
  opt.m_nLimVal = 2500;
  FileSizeSearch found = SearchFileSizeLimit(opt, prm, image, 0, 0, e.mng, nullptr, nullptr);
  ASSERT_EQ(found.outcome, FSZ_OK) << found.text;
  EXPECT_LE(found.size, 2500u);
  // 256 colours allow at most FileSizeSearchSteps(256) = 8 trial reductions.
  EXPECT_LE(found.reductions, 8);
  ASSERT_TRUE(found.image);
  // The image returned really has the colour count reported.
  EXPECT_EQ(found.image->GetColNum(0), found.colours);
  // An exact fit stops at once.
  opt.m_nLimVal = int32_t(found.size);
  const FileSizeSearch exact = SearchFileSizeLimit(opt, prm, image, 0, 0, e.mng, nullptr, nullptr);
  EXPECT_EQ(exact.outcome, FSZ_OK);
  EXPECT_EQ(exact.size, found.size);
  EXPECT_LE(exact.reductions, found.reductions);
  // Too small for two colours; a limit of 0; direct colour is refused without a reduction.
  opt.m_nLimVal = 10;
  FileSizeSearch none = SearchFileSizeLimit(opt, prm, image, 0, 0, e.mng, nullptr, nullptr);
  EXPECT_EQ(none.outcome, FSZ_NO_FIT);
  EXPECT_EQ(none.text, "指定したファイルサイズ以下にはできませんでした");
  opt.m_nLimVal = 0;
  EXPECT_EQ(SearchFileSizeLimit(opt, prm, image, 0, 0, e.mng, nullptr, nullptr).outcome, FSZ_NO_FIT);
  prm.m_nOutColNum = kDirectColourCount;
  // The limit is still 0 here, yet the result is FSZ_REFUSED with no reductions, so a
  // direct-colour request is turned away before any limit is tried.
  const FileSizeSearch direct = SearchFileSizeLimit(opt, prm, image, 0, 0, e.mng, nullptr, nullptr);
  EXPECT_EQ(direct.outcome, FSZ_REFUSED);
  EXPECT_EQ(direct.reductions, 0);
  // A cancel from the progress callback.
  prm.m_nOutColNum = 256;
  opt.m_nLimVal = 2500;
  const FileSizeSearch cancelled =
      SearchFileSizeLimit(opt, prm, image, 0, 0, e.mng, nullptr, [](int) { return 1; });
  // Either outcome is accepted, as the cancel may arrive during a reduction or during a trial
  // save.
  EXPECT_TRUE(cancelled.outcome == FSZ_RDCT_CANCELLED || cancelled.outcome == FSZ_SAVE_CANCELLED);
  // TMPDIR is restored before the check, so later tests do not write into this folder.
  unsetenv("TMPDIR");
  EXPECT_TRUE(tmp.Entries().empty());
}

// Every reduction of the search takes the run options: the image found is the refined
// reduction to the count found.
TEST(FileSizeLimit, SearchReductionsTakeTheRunOptions) {
  Env e;
  TempDir tmp;
  setenv("TMPDIR", tmp.path().c_str(), 1);
  const CImgInf image = testutil::DirectImage(64, 48);
  CColRdctPrm prm;
  prm.m_nOutColNum = 256;
  FSzLmCrdOpt opt;
  opt.m_nRadix = FSzLmCrdOpt::kBytes;
  opt.m_nLimVal = 1800;
  RdctRunOptions refined;
  refined.refineIterations = 12;
  // The run options go in as the last argument and apply to every trial reduction.
  const FileSizeSearch found = SearchFileSizeLimit(opt, prm, image, 0, 0, e.mng, nullptr, nullptr, refined);
  unsetenv("TMPDIR");
  ASSERT_EQ(found.outcome, FSZ_OK) << found.text;
  ASSERT_TRUE(found.image);
  prm.m_nOutColNum = found.colours;
  // The parameters are set to the found count and its group layout, so the reduction below matches
  // the search's final one.
  prm.DeriveGroupLayout(found.colours);
  std::unique_ptr<CImgInf> want;
  ASSERT_EQ(RunImageReduction(prm, image, 0, nullptr, nullptr, want, refined), RDCTERR_NONE);
  // Equal content shows that the search's image is the refined reduction itself, not a plain one.
  EXPECT_TRUE(testutil::SameContent(*found.image, *want)) << found.colours << " colours";
}
