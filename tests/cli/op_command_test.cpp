// quovo-cli op: operations on files, their settings files, help and exit statuses.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "settings/prof_mng.h"
#include "settings/profile.h"
#include "support/bmp_builder.h"
#include "support/temp_dir.h"

namespace {

// Exit status and the merged stdout and stderr of one run of the command-line tool.
struct CliResult {
  int status;
  std::string out;
};

// Runs quovo-cli from the build's binary folder through the shell, with args pasted in unchanged,
// so callers must quote paths themselves; stderr is redirected into the pipe so error messages can
// be matched like normal output.
CliResult Cli(const std::string& args) {
  const std::string cmd = std::string(QUOVEX_BIN_DIR) + "/quovo-cli " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  // Status -1 with empty output means the pipe could not be opened at all.
  CliResult r{-1, ""};
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), p)) > 0) r.out.append(buf, n);
  const int st = pclose(p);
  // A normal exit reports its exit code; a run ended by a signal reports 128 plus the signal
  // number, so a crash never looks like status 0, 1 or 2.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return r;
}

// A 24-bit 4 x 3 bitmap and an 8-bit palette bitmap of 16 x 8.
struct Inputs {
  testutil::TempDir dir;
  std::string direct, palette;
  Inputs() {
    testutil::BmpSpec s;
    s.width = 4, s.height = 3, s.bits = 24;
    // Each pixel has red 0xFF in its top byte, x*60 (0..180) in its low byte and y (0..2) in its
    // middle byte, so no two pixels are alike.
    s.pixels = testutil::PackRows(4, 3, 24, false,
                                  [](int x, int y) { return uint32_t(0xFF0000 | (x * 60) | (y << 8)); });
    direct = dir / "direct.bmp";
    testutil::WriteFile(direct, testutil::BuildBmp(s));
    palette = dir / "pal.bmp";
    testutil::WriteFile(palette, testutil::BuildBmp(testutil::Pal8Spec(16, 8)));
  }
  // Path of a file in the temp folder, wrapped in single quotes for the shell command line.
  std::string Q(const std::string& name) const { return "'" + (dir / name) + "'"; }
};

TEST(CliOp, RunsOperationsAndReportsFailures) {
  Inputs in;
  const std::string d = "'" + in.direct + "'", p = "'" + in.palette + "'";
  // The table shows status 0 for success, 1 for an operation that fails at run time (unsupported
  // method, missing file) and 2 for usage errors.
  struct Case {
    std::string args;
    int status;
    const char* contains;  // in the output, or in `info` of the result file when one is named
    const char* result;
  } cases[] = {
      {"op scale " + d + " " + in.Q("s.bmp") + " --width 8 --method bicubic", 0, "size: 8x6", "s.bmp"},
      {"op scale " + d + " " + in.Q("a.bmp") + " --fit 2x2 --method area", 0, "size: 2x2", "a.bmp"},
      {"op rotate " + d + " " + in.Q("r.bmp") + " --angle 90 --no-antialias", 0, "size: 3x4", "r.bmp"},
      {"op rotate " + d + " " + in.Q("r2.bmp") + " --angle -45 --threads 2 --wrap mirror", 0, "size: 5x5",
       "r2.bmp"},
      {"op rot90l " + p + " " + in.Q("t.bmp"), 0, "size: 8x16", "t.bmp"},
      {"op canvas " + p + " " + in.Q("c.bmp") + " --add-width 4 --fill-index 3", 0, "size: 20x8", "c.bmp"},
      {"op tone " + d + " " + in.Q("h.bmp") + " --hue 180", 0, "type: direct", "h.bmp"},
      {"op chroma-key " + d + " " + in.Q("k.qvf"), 0, "alpha: yes", "k.qvf"},
      {"op mipmaps " + p + " " + in.Q("m.qvf"), 0, "levels: 4", "m.qvf"},
      {"op to-direct " + p + " " + in.Q("x.bmp"), 0, "type: direct", "x.bmp"},
      {"op scale " + d + " " + in.Q("l.bmp") + " --width 2 --method lanczos3", 1, "サポートされていません",
       ""},
      {"op mipmaps " + d + " " + in.Q("m2.qvf"), 1, "allows no mipmaps", ""},
      {"op alpha-discard " + d + " " + in.Q("n.bmp"), 1, "direct.bmp", ""},
      {"op scale " + d + " " + in.Q("s.bmp") + " --width 0", 2, "--width takes 1..9999", ""},
      {"op scale " + d + " " + in.Q("s.bmp") + " --angle", 2, "needs a value", ""},
      {"op spin " + d + " " + in.Q("s.bmp"), 2, "unknown operation", ""},
      {"op scale " + d, 2, "quovo-cli op scale IN OUT", ""},
      {"op scale '" + (in.dir / "missing.bmp") + "' " + in.Q("s.bmp"), 1, "missing.bmp", ""},
  };
  for (const auto& c : cases) {
    const CliResult r = Cli(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
    // An empty result string picks the run's own output; otherwise `info` of the result file is
    // checked, e.g. rotating the 4x3 input by 90 must give "size: 3x4".
    const std::string out = *c.result ? Cli("info " + in.Q(c.result)).out : r.out;
    EXPECT_NE(out.find(c.contains), std::string::npos) << c.args << "\n" << out;
  }
}

TEST(CliOp, SettingsFileAndHelp) {
  Inputs in;
  CProfMng mng;
  CProfile prof(&mng.Root());
  prof.WriteInt("ImageRotateParam", "Flag", 1);
  // The expected 3x4 result below shows that an angle of 450 from the settings acts as a quarter
  // turn.
  prof.WriteReal("ImageRotateParam", "Angle", 450.0);
  const std::string settings = in.dir / "rot.set";
  // The settings file must exist before the tool reads it; the assertion stops the test if saving
  // fails.
  ASSERT_TRUE(mng.Save(settings, ""));
  // No --angle is given, so the turn can come only from the settings file.
  CliResult r = Cli("op rotate '" + in.direct + "' " + in.Q("r.bmp") + " --settings '" + settings + "'");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(Cli("info " + in.Q("r.bmp")).out.find("size: 3x4"), std::string::npos);
  struct Case {
    const char* args;
    const char* contains;
  } help[] = {{"op --help", "chroma-key"},
              {"op scale --help", "--method nearest|bilinear|bicubic|area"},
              {"reduce --help", "--colors N"},
              {"op --help", "alpha-from"},
              {"convert --help", "Usage: quovo-cli convert IN OUT"}};
  // Each help request must exit 0 and name the listed operation or option.
  for (const auto& h : help) {
    r = Cli(h.args);
    EXPECT_EQ(r.status, 0) << h.args;
    EXPECT_NE(r.out.find(h.contains), std::string::npos) << h.args << "\n" << r.out;
  }
}

}  // namespace
