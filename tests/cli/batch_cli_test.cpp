// quovo-cli batch as a user runs it: exit statuses, folder overrides, the common palette file
// and Ctrl+C.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "batch/bat_cnv_prm.h"
#include "formats/builtin_table.h"
#include "formats/filter_list.h"
#include "formats/host_result.h"
#include "formats/plugin_manager.h"
#include "model/img_inf.h"
#include "reduce/col_rdct_prm.h"
#include "support/batch_folder.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

using testutil::BatchFolder;
using testutil::Cli;
using testutil::CliResult;

// Exit status 0 means every file converted, 1 means some file failed while the others were still
// written, and 2 means the command line itself was refused.
TEST(CliBatch, ExitStatusesAndFolderOverrides) {
  BatchFolder s;
  s.Image("a.png", 16, 16, 1);
  s.Image("b.png", 16, 16, 2);
  // The same settings file is reused below with different options, and outputs go to out/ unless
  // --out names another folder.
  const std::string bcs = s.Bcs(CNVCMD_FLIP_V, "*.bmp");
  CliResult r = Cli("batch '" + bcs + "' --quiet");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(fs::exists(s.dir / "out/a.bmp"));
  EXPECT_NE(r.out.find("正常に終了しました"), std::string::npos);

  // c.png holds bytes that do not load as an image, so the next run still writes b.bmp but ends
  // with status 1 and an error line in its output.
  testutil::WriteFile(s.dir / "in/c.png", {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0});
  r = Cli("batch '" + bcs + "' --out '" + (s.dir / "other") + "' --jobs 2");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(fs::exists(s.dir / "other/b.bmp"));
  EXPECT_NE(r.out.find("[エラー]"), std::string::npos);

  // No settings file, a job count of 0 and an unknown option are all refused as usage errors
  // before any file is converted.
  EXPECT_EQ(Cli("batch").status, 2);
  EXPECT_EQ(Cli("batch '" + bcs + "' --jobs 0").status, 2);
  EXPECT_EQ(Cli("batch '" + bcs + "' --bogus").status, 2);
  // A settings file that does not exist is a run failure (1), not a usage error.
  EXPECT_EQ(Cli("batch '" + (s.dir / "missing.bcs") + "'").status, 1);
  EXPECT_NE(Cli("batch --help").out.find("--palette-out"), std::string::npos);
}

// --refine reaches the batch's reductions and the size-limited search of reduce --max-size.
TEST(CliBatch, RefinementOptionsReachEveryReduction) {
  BatchFolder s;
  s.Image("a.png", 40, 32, 5);
  // Reduction to 16 colours saved as BMP; each run below writes into its own folder so that their
  // bytes can be compared.
  const std::string bcs = s.Bcs(CNVCMD_COL_RDCT, "*.bmp", 16);
  // Runs the batch with the given options into a fresh folder, fails the test unless the status is
  // 0, and returns the bytes of a.bmp.
  auto run = [&](const std::string& options, const std::string& out) {
    const CliResult r = Cli("batch '" + bcs + "' --quiet --out '" + (s.dir / out) + "' " + options);
    EXPECT_EQ(r.status, 0) << options << "\n" << r.out;
    return testutil::ReadFile(s.dir / (out + "/a.bmp"));
  };
  const auto plain = run("--no-refine", "plain");
  const auto refined = run("--refine", "refined");
  // Twelve iterations give the same bytes as plain --refine on this image, while 101 is out of
  // range and refused with status 2.
  EXPECT_EQ(run("--refine-iterations 12", "twelve"), refined);
  EXPECT_NE(plain, refined);
  EXPECT_EQ(Cli("batch '" + bcs + "' --refine-iterations 101").status, 2);
  // --quality best differs from --refine but not with the job count, and --quality standard with
  // --no-refine matches the unrefined output; an unknown level such as top is a usage error.
  const auto best = run("--quality best", "best");
  EXPECT_NE(best, refined);
  EXPECT_EQ(run("--quality best --jobs 1", "best1"), best);
  EXPECT_EQ(run("--quality standard --no-refine", "standard"), plain);
  EXPECT_EQ(Cli("batch '" + bcs + "' --quality top").status, 2);

  const std::string in = s.dir / "in/a.png";
  // Runs reduce under a 1500-byte cap and returns the output up to the reduction message, so the
  // text ends with the colour count the search settled on.
  auto fit = [&](const std::string& options, const std::string& out) {
    const CliResult r = Cli("reduce '" + in + "' '" + (s.dir / out) + "' --max-size 1500 " + options);
    EXPECT_EQ(r.status, 0) << r.out;
    return r.out.substr(0, r.out.find("色に減色しました"));
  };
  const std::string count = fit("--refine", "fit.gif");
  // The word after the last space is the count, e.g. a prefix ending in " 37" gives "37".
  const std::string colours = count.substr(count.find_last_of(' ') + 1);
  ASSERT_FALSE(colours.empty()) << count;
  // Reducing straight to that count with --refine must give identical GIF bytes, so the size
  // search refines its result the same way a direct reduction does.
  EXPECT_EQ(Cli("reduce '" + in + "' '" + (s.dir / "direct.gif") + "' --refine --colors " + colours).status,
            0);
  EXPECT_EQ(testutil::ReadFile(s.dir / "fit.gif"), testutil::ReadFile(s.dir / "direct.gif")) << colours;
}

// A batch that only builds a common palette writes it with --palette-out, and the plugin manager
// must load that file back with 12 colours in bank 0.
TEST(CliBatch, CommonPaletteAloneIsSavedAsAPaletteFile) {
  BatchFolder s;
  // Three images that differ only in the last argument passed to Image (0, 40, 80).
  for (int i = 0; i < 3; ++i) s.Image("p" + std::to_string(i) + ".png", 20, 20, i * 40);
  const std::string bcs = s.Bcs(CNVCMD_COL_RDCT_COM_PAL_MAKE, "*.bmp", 12);
  const std::string act = s.dir / "common.pal";
  const CliResult r = Cli("batch '" + bcs + "' --palette-out '" + act + "'");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("[共通パレットのウィンドウを作成] 共通パレット1"), std::string::npos) << r.out;
  CImgInf back;
  ASSERT_EQ(s.mng.Load(act, back, false, -1), PIRC_OK);
  EXPECT_EQ(back.GetColNum(0), 12);
}

// SIGINT during a long reduction of twelve 600x400 images must end the process normally with
// status 3, and anything left in out/ must be a complete image.
TEST(CliBatch, CtrlCStopsCleanlyWithStatusThree) {
  BatchFolder s;
  for (int i = 0; i < 12; ++i) s.Image("big" + std::to_string(i) + ".png", 600, 400, i);
  const std::string bcs = s.Bcs(CNVCMD_COL_RDCT, "*.png", 256);
  const pid_t pid = testutil::StartBatch(bcs);
  ASSERT_GT(pid, 0);
  // 700 ms is meant to land mid-run; if the batch is already done on a fast machine, status 0 is
  // accepted instead.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  kill(pid, SIGINT);
  int st = 0;
  waitpid(pid, &st, 0);
  // Being killed by the signal instead of exiting would fail here.
  ASSERT_TRUE(WIFEXITED(st));
  const int status = WEXITSTATUS(st);
  EXPECT_TRUE(status == 3 || status == 0) << status;  // 0 only when it finished first
  if (fs::exists(s.dir / "out"))
    for (const auto& e : fs::directory_iterator(s.dir / "out")) {
      const std::string name = e.path().filename().string();
      // A name starting with a dot would be a temporary file left behind by the interrupted write.
      EXPECT_NE(name[0], '.') << "temporary file left: " << name;
      CImgInf back;
      // Every remaining output must load, so no half-written image survives the interruption.
      EXPECT_EQ(s.mng.Load(e.path().string(), back, false, -1), PIRC_OK) << name;
    }
}

// reduce --max-size must produce a file within the limit; a limit that cannot be met fails the
// run, while bad combinations of options are usage errors.
TEST(CliReduceMaxSize, TheResultFitsAndRefusalsAreUsageErrors) {
  BatchFolder s;
  s.Image("a.png", 64, 64, 3);
  const std::string in = s.dir / "in/a.png", out = s.dir / "small.gif";
  CliResult r = Cli("reduce '" + in + "' '" + out + "' --max-size 2000");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_LE(fs::file_size(out), 2000u);
  EXPECT_NE(r.out.find("色に減色しました"), std::string::npos);
  // Ten bytes cannot be reached, so the run fails with a message and writes no output file at all.
  r = Cli("reduce '" + in + "' '" + (s.dir / "none.png") + "' --max-size 10");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("指定したファイルサイズ以下にはできませんでした"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(s.dir / "none.png"));
  // An x.bmp output, an extra --colours 4095 and a negative size are each refused with status 2.
  EXPECT_EQ(Cli("reduce '" + in + "' '" + (s.dir / "x.bmp") + "' --max-size 2000").status, 2);
  EXPECT_EQ(Cli("reduce '" + in + "' '" + out + "' --max-size 2000 --colours 4095").status, 2);
  EXPECT_EQ(Cli("reduce '" + in + "' '" + out + "' --max-size -4").status, 2);
}
