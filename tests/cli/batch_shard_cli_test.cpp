// A batch spread over parts (as on several machines): the parts' outputs and their joined logs
// are those of the whole run; the common palette made from histogram files of any grouping is
// the same palette; damaged histogram files are refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "batch/bat_cnv_prm.h"
#include "model/img_inf.h"
#include "reduce/col_rdct_prm.h"
#include "support/batch_folder.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

using testutil::BatchFolder;
using testutil::Cli;
using testutil::CliResult;

namespace {

std::string Slurp(const fs::path& p) {
  const std::vector<uint8_t> v = testutil::ReadFile(p.string());
  return std::string(v.begin(), v.end());
}

std::string Q(const fs::path& p) { return "'" + p.string() + "'"; }

// An image with varied alpha, saved as in/name.
void AlphaImage(BatchFolder& s, const std::string& name, int w, int h) {
  CImgInf img;
  img.SetImgNum(1);
  img.m_aryImg[0].Create(IMGTYPE_DIR, w, h);
  for (int i = 0; i < w * h; ++i) {
    uint8_t* p = img.m_aryImg[0].m_pData + size_t(i) * 4;
    p[0] = uint8_t(i * 7);
    p[1] = uint8_t(200 - i);
    p[2] = uint8_t(i * 13);
    p[3] = uint8_t(i % 3 == 0 ? 255 : i * 11);
  }
  img.SetAlphaFlag(true);
  ASSERT_EQ(s.mng.Save(s.dir / ("in/" + name), img, false, s.SaverId("*.png"), 0, 0), PIRC_OK);
}

}  // namespace

// A plain batch with a damaged input and two inputs that map to one output (the earlier input,
// in another part, keeps the name) run whole and in 1, 2, 3 and 5 parts.
TEST(CliBatchShard, PartsGiveTheWholeRunsOutputsAndLog) {
  BatchFolder s;
  s.Image("a.png", 12, 9, 1);
  s.Image("b.png", 8, 8, 2);
  testutil::WriteFile(s.dir / "in/c.png", {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0});
  s.Image("d.png", 10, 6, 3);
  s.Image("d.tga", 10, 6, 4, "*.tga");
  s.Image("e.png", 5, 7, 5);
  fs::create_directories(s.dir / "in/sub");
  s.Image("sub/f.png", 6, 6, 6);
  s.Image("sub/g.png", 7, 3, 7);
  const fs::path log = s.dir / "run.log";
  const std::string bcs = s.Bcs(CNVCMD_FLIP_V, "*.bmp", 16, [&](BatCnvPrm& prm, std::string&) {
    prm.m_bLogOut = 1;
    prm.m_strLogFile = log;
    prm.m_bInSubFolder = 1;
  });
  CliResult r = Cli("batch " + Q(bcs) + " --quiet");
  ASSERT_EQ(r.status, 1) << r.out;
  const std::string wholeLog = Slurp(log);
  const auto whole = testutil::FileTree(s.dir / "out");
  ASSERT_EQ(whole.size(), 6u);  // c.png fails to load, d.tga is refused
  ASSERT_NE(wholeLog.find("[エラー]"), std::string::npos);

  for (const int n : {1, 2, 3, 5}) {
    fs::remove_all(s.dir / "out");
    std::vector<std::string> logs;
    for (int i = 1; i <= n; ++i) {
      r = Cli("batch " + Q(bcs) + " --quiet --shard " + std::to_string(i) + "/" + std::to_string(n));
      EXPECT_LE(r.status, 1) << r.out;
      logs.push_back(n == 1 ? log.string()
                            : log.string() + "." + std::to_string(i) + "of" + std::to_string(n));
      ASSERT_TRUE(fs::exists(logs.back())) << logs.back();
    }
    EXPECT_EQ(testutil::FileTree(s.dir / "out"), whole) << n << " parts";
    std::string args;
    for (const auto& l : logs) args += " " + Q(l);
    const fs::path merged = s.dir / ("merged" + std::to_string(n) + ".log");
    r = Cli("batch --merge-logs " + Q(merged) + args);
    EXPECT_EQ(r.status, 1) << r.out;  // the run had errors
    EXPECT_EQ(Slurp(merged), wholeLog) << n << " parts";
  }

  // Wrong part numbers are usage errors; a merge refuses to replace one of its logs.
  for (const char* bad : {"0/3", "4/3", "1/0", "x/2", "2"})
    EXPECT_EQ(Cli("batch " + Q(bcs) + " --shard " + bad).status, 2) << bad;
  EXPECT_EQ(Cli("batch --merge-logs " + Q(log) + " " + Q(log)).status, 2);
  fs::resize_file(log, fs::file_size(log) - 5);
  r = Cli("batch --merge-logs " + Q(s.dir / "m.log") + " " + Q(log));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find(log.string()), std::string::npos) << r.out;
}

// Reduction onto a common palette: histograms of 1, 2 and 5 parts give one palette; the parts
// converted with it give the whole run's outputs; the logs of every step joined give its log.
TEST(CliBatchShard, CommonPaletteFromHistogramFilesIsTheWholeRunsPalette) {
  BatchFolder s;
  s.Image("a.png", 20, 14, 1);
  s.Image("b.png", 16, 16, 9);
  testutil::WriteFile(s.dir / "in/c.png", {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0});
  AlphaImage(s, "d.png", 13, 11);
  s.Image("e.png", 9, 17, 23);
  s.Image("f.png", 31, 5, 40);
  const fs::path log = s.dir / "run.log";
  auto tweak = [&](int colours) {
    return [&, colours](BatCnvPrm& prm, std::string& name) {
      prm.m_bLogOut = 1;
      prm.m_strLogFile = log;
      if (CColRdctPrm* c = ColRdctPrmOf(*prm.m_pCmd)) c->m_dwFlags |= CRF_ALPHA;
      if (colours != 16) name = s.dir / "other.bcs";
    };
  };
  const std::string bcs = s.Bcs(CNVCMD_COL_RDCT_COM_PAL, "*.qvf", 16, tweak(16));
  CliResult r = Cli("batch " + Q(bcs) + " --quiet");
  ASSERT_EQ(r.status, 1) << r.out;
  const std::string wholeLog = Slurp(log);
  const auto whole = testutil::FileTree(s.dir / "out");
  ASSERT_EQ(whole.size(), 5u);

  std::string palette;
  for (const int n : {1, 2, 5}) {
    const std::string tag = std::to_string(n);
    std::string hists;
    for (int i = 1; i <= n; ++i) {
      const std::string part = tag + "_" + std::to_string(i);
      r = Cli("histogram " + Q(bcs) + " --quiet -o " + Q(s.dir / ("h" + part + ".qvh")) + " --log " +
              Q(s.dir / ("h" + part + ".log")) + " --shard " + std::to_string(i) + "/" + tag);
      EXPECT_LE(r.status, 1) << r.out;
      hists += " " + Q(s.dir / ("h" + part + ".qvh"));
    }
    r = Cli("common-palette " + Q(bcs) + hists + " -o " + Q(s.dir / ("pal" + tag + ".qvf")) + " --log " +
            Q(s.dir / ("pal" + tag + ".log")) + " --quiet");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string bytes = Slurp(s.dir / ("pal" + tag + ".qvf"));
    if (palette.empty()) palette = bytes;
    EXPECT_EQ(bytes, palette) << n << " histogram files";
  }

  fs::remove_all(s.dir / "out");
  std::string logs = " " + Q(s.dir / "h2_1.log") + " " + Q(s.dir / "h2_2.log") + " " + Q(s.dir / "pal2.log");
  for (int i = 1; i <= 3; ++i) {
    const fs::path partLog = s.dir / ("apply" + std::to_string(i) + ".log");
    r = Cli("batch " + Q(bcs) + " --quiet --common-palette " + Q(s.dir / "pal5.qvf") + " --shard " +
            std::to_string(i) + "/3 --log " + Q(partLog));
    EXPECT_LE(r.status, 1) << r.out;
    logs += " " + Q(partLog);
  }
  EXPECT_EQ(testutil::FileTree(s.dir / "out"), whole);
  r = Cli("batch --merge-logs " + Q(s.dir / "merged.log") + logs);
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(Slurp(s.dir / "merged.log"), wholeLog);

  // A part of a common-palette run without the palette is refused, so is a palette of another
  // colour count.
  r = Cli("batch " + Q(bcs) + " --quiet --shard 1/2 --log " + Q(s.dir / "x.log"));
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(Slurp(s.dir / "x.log").find("共通パレットは全ファイルから作成"), std::string::npos);

  // Histogram files that are damaged, cut, of another version or of other settings.
  const std::string good = Slurp(s.dir / "h1_1.qvh");
  auto write = [&](const std::string& name, std::string bytes) {
    std::vector<uint8_t> v(bytes.begin(), bytes.end());
    testutil::WriteFile(s.dir / name, v);
    return s.dir / name;
  };
  std::string damaged = good, version = good;
  damaged[good.size() / 2] ^= 1;
  version[8] = 9;
  const std::string otherBcs = s.Bcs(CNVCMD_COL_RDCT_COM_PAL, "*.qvf", 8, tweak(8));
  r = Cli("histogram " + Q(otherBcs) + " --quiet -o " + Q(s.dir / "other.qvh") + " --log " +
          Q(s.dir / "o.log"));
  EXPECT_LE(r.status, 1) << r.out;
  const struct {
    fs::path file;
    const char* message;
  } refused[] = {
      {write("damaged.qvh", damaged), "壊れています"},
      {write("cut.qvh", good.substr(0, good.size() - 7)), "途中で切れています"},
      {write("version.qvh", version), "版が違います"},
      {write("image.qvh", Slurp(s.dir / "in/a.png")), "ヒストグラムファイルではありません"},
      {s.dir / "other.qvh", "減色設定がほかのファイルと違う"},
  };
  for (const auto& c : refused) {
    r = Cli("common-palette " + Q(bcs) + " " + Q(s.dir / "h1_1.qvh") + " " + Q(c.file) + " -o " +
            Q(s.dir / "bad.qvf"));
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(c.file.string()), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(s.dir / "bad.qvf"));
  }
  // Outputs never land on the step's own inputs or on a file of another kind.
  const std::string imageBefore = Slurp(s.dir / "in/a.png");
  EXPECT_EQ(Cli("histogram " + Q(bcs) + " --quiet -o " + Q(s.dir / "in/a.png")).status, 2);
  EXPECT_EQ(Slurp(s.dir / "in/a.png"), imageBefore);
  EXPECT_EQ(
      Cli("common-palette " + Q(bcs) + " " + Q(s.dir / "h1_1.qvh") + " -o " + Q(s.dir / "h1_1.qvh")).status,
      2);
  EXPECT_EQ(Slurp(s.dir / "h1_1.qvh"), good);

  // Histograms of other settings alone are refused by the batch they do not belong to.
  r = Cli("common-palette " + Q(bcs) + " " + Q(s.dir / "other.qvh") + " -o " + Q(s.dir / "bad.qvf") +
          " --log " + Q(s.dir / "bad.log"));
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_FALSE(fs::exists(s.dir / "bad.qvf"));
}
