// The user's files survive every command: settings files are never written over images,
// batch outputs never land on the run's own inputs, settings file, list or log, several inputs
// never silently share one output, the log is written as the run goes, pipes in an input folder
// are passed over, and runs that cannot keep their result say so in the exit status.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "batch/bat_cnv_prm.h"
#include "batch/batch_list.h"
#include "support/batch_folder.h"
#include "support/cli_run.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using testutil::BatchFolder;
using testutil::Quote;
using testutil::ReadFile;

namespace {

// The bytes of every file under a folder, by relative path.
std::map<std::string, std::vector<uint8_t>> Snapshot(const std::string& folder) {
  std::map<std::string, std::vector<uint8_t>> files;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) files[fs::relative(e.path(), folder).string()] = ReadFile(e.path().string());
  return files;
}

int Count(const std::string& text, const std::string& word) {
  int n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

}  // namespace

// A settings file goes only where nothing is, or over a settings file of its own kind; the
// reduce form writes it only after its input was read.
TEST(FileSafety, SettingsFilesNeverReplaceOtherFiles) {
  BatchFolder s;
  s.Image("photo.png", 8, 8, 1);
  const std::string photo = s.dir / "in/photo.png";
  const std::string bcs = s.Bcs(CNVCMD_FLIP_V, "*.bmp");
  const std::string crs = s.dir / "old.crs";
  ASSERT_EQ(testutil::RunCli("reduce --colours 8 --save-settings " + Quote(crs)).status, 0);
  const std::string out = s.dir / "out.png";
  const struct {
    const char* name;
    std::string args;
    std::string victim;
  } refused[] = {
      {"reduce over the input image",
       "reduce " + Quote(photo) + " " + Quote(out) + " --save-settings " + Quote(photo), photo},
      {"reduce over a batch file", "reduce --colours 4 --save-settings " + Quote(bcs), bcs},
      {"batch --write over an image",
       "batch --write " + Quote(photo) + " --command 10 --in " + Quote(s.dir / "in") + " --out " +
           Quote(s.dir / "o") + " --out-format bmp",
       photo},
      {"batch --write over a reduction file",
       "batch --write " + Quote(crs) + " --command 10 --in " + Quote(s.dir / "in") + " --out " +
           Quote(s.dir / "o") + " --out-format bmp",
       crs},
  };
  for (const auto& c : refused) {
    const auto before = ReadFile(c.victim);
    const testutil::CliRun r = testutil::RunCli(c.args);
    EXPECT_EQ(r.status, 2) << c.name << "\n" << r.out;
    EXPECT_NE(r.out.find(c.victim), std::string::npos) << c.name << ": the message names the file\n" << r.out;
    EXPECT_EQ(ReadFile(c.victim), before) << c.name;
    EXPECT_FALSE(fs::exists(out)) << c.name;
  }

  // Over a settings file of the same kind it is written, as before.
  EXPECT_EQ(testutil::RunCli("reduce --colours 4 --save-settings " + Quote(crs)).status, 0);
  EXPECT_EQ(testutil::RunCli("batch --write " + Quote(bcs) + " --command 9 --in " + Quote(s.dir / "in") +
                             " --out " + Quote(s.dir / "o") + " --out-format bmp")
                .status,
            0);
  // An input that cannot be read leaves no settings file behind.
  const std::string fresh = s.dir / "fresh.crs";
  EXPECT_EQ(testutil::RunCli("reduce " + Quote(s.dir / "missing.png") + " " + Quote(out) +
                             " --save-settings " + Quote(fresh))
                .status,
            1);
  EXPECT_FALSE(fs::exists(fresh));
}

// Outputs that would land on a file the run reads are refused file by file (the others are
// converted, exit 1); --replace-inputs lets each input be replaced by its own result only.
TEST(FileSafety, BatchOutputsNeverLandOnTheRunsOwnFiles) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> inputs;  // name, saver patterns
    const char* outPatterns;
    bool inPlace;         // the output folder is the input folder
    std::string options;  // extra quovo-cli options
    int status;
    int refused;
    std::vector<std::string> replaced;  // inputs whose bytes may change
  };
  const Case cases[] = {
      {"same folder, same format", {{"a.png", "*.png"}, {"b.png", "*.png"}}, "*.png", true, "", 1, 2, {}},
      {"same folder, --replace-inputs",
       {{"a.png", "*.png"}, {"b.png", "*.png"}},
       "*.png",
       true,
       "--replace-inputs",
       0,
       0,
       {"a.png", "b.png"}},
      // a.png would become a.bmp, which is another input: refused even when replacing.
      {"onto another input",
       {{"a.bmp", "*.bmp"}, {"a.png", "*.png"}},
       "*.bmp",
       true,
       "--replace-inputs",
       1,
       1,
       {"a.bmp"}},
      {"four inputs, one output name",
       {{"a.png", "*.png"}, {"a.PNG", "*.png"}, {"a.bmp", "*.bmp"}, {"a.tif", "*.tif"}},
       "*.tga",
       false,
       "--jobs 3",
       1,
       3,
       {}},
  };
  for (const Case& c : cases) {
    BatchFolder s;
    int seed = 1;
    for (const auto& [name, patterns] : c.inputs) s.Image(name, 12, 10, seed++, patterns);
    const std::string bcs = s.Bcs(CNVCMD_FLIP_V, c.outPatterns, 16, [&](BatCnvPrm& prm, std::string&) {
      if (c.inPlace) prm.m_strOutFolder = prm.m_strInFolder;
    });
    const auto before = Snapshot(s.dir / "in");
    const testutil::CliRun r = testutil::RunCli("batch " + Quote(bcs) + " " + c.options);
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.out;
    EXPECT_EQ(Count(r.out, "[エラー]"), c.refused) << c.name << "\n" << r.out;
    const auto after = Snapshot(s.dir / "in");
    for (const auto& [name, bytes] : before) {
      const bool mayChange = std::find(c.replaced.begin(), c.replaced.end(), name) != c.replaced.end();
      ASSERT_TRUE(after.count(name)) << c.name << ": " << name << " is gone";
      if (mayChange)
        EXPECT_NE(after.at(name), bytes) << c.name << ": " << name << " was to be replaced";
      else
        EXPECT_EQ(after.at(name), bytes) << c.name << ": " << name << " changed";
    }
    for (const auto& e : fs::directory_iterator(s.dir / "in"))
      EXPECT_NE(e.path().filename().string()[0], '.') << c.name << ": temporary file left";
  }
  // Of the four inputs one name, exactly one output is written: the first in name order.
  BatchFolder s;
  s.Image("a.PNG", 12, 10, 1);
  s.Image("a.png", 12, 10, 2);
  const std::string bcs = s.Bcs(CNVCMD_FLIP_V, "*.tga");
  const testutil::CliRun r = testutil::RunCli("batch " + Quote(bcs));
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("\"a.PNG\""), std::string::npos) << "the error names the input that took the name\n"
                                                        << r.out;
  EXPECT_EQ(Snapshot(s.dir / "out").size(), 1u);
}

// The side files of an export (the palette beside a .bin) are outputs of their file: one that
// would land on another file's output refuses its file in file order, however many run at
// once, instead of silently replacing the other. Without side files both are written.
TEST(FileSafety, ExportSideFilesNeverReplaceAnotherOutput) {
  const struct {
    const char* name;
    const char* saverSettings;  // the batch file's output plug-in settings
    int status;
    int refused;
    std::vector<std::string> outputs;
  } cases[] = {
      // "a.pal.png" comes first and writes a.pal.bin, where a.png's palette would go.
      {"palette beside the image", "", 1, 1, {"a.pal.bin", "a.pal.pal.bin"}},
      {"one file with a header", "Output=1\n", 0, 0, {"a.bin", "a.pal.bin"}},
  };
  for (const auto& c : cases) {
    BatchFolder s;
    s.Image("a.png", 12, 10, 1);
    s.Image("a.pal.png", 12, 10, 2);
    const std::string bcs = s.Bcs(CNVCMD_COL_RDCT, "*.bin", 4);
    if (*c.saverSettings) {
      auto bytes = ReadFile(bcs);
      const std::string add = std::string("[BatchConvertSettings\\OutputPluginSettings]\n") + c.saverSettings;
      bytes.insert(bytes.end(), add.begin(), add.end());
      testutil::WriteFile(bcs, bytes);
    }
    const testutil::CliRun r = testutil::RunCli("batch " + Quote(bcs) + " --jobs 2");
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.out;
    EXPECT_EQ(Count(r.out, "[エラー]"), c.refused) << c.name << "\n" << r.out;
    if (c.refused) {
      EXPECT_NE(r.out.find("\"a.pal.png\""), std::string::npos) << c.name << "\n" << r.out;
    }
    std::vector<std::string> written;
    for (const auto& [name, bytes] : Snapshot(s.dir / "out")) written.push_back(name);
    EXPECT_EQ(written, c.outputs) << c.name << "\n" << r.out;
  }
}

// The log may not be an input of the run or the settings file: the run stops before anything
// is written. An output may not land on the settings file either.
TEST(FileSafety, TheLogAndTheSettingsFileAreNeverOverwritten) {
  const struct {
    const char* name;
    bool logOnInput, logOnBcs, bcsOnOutput;
  } cases[] = {
      {"log at an input image", true, false, false},
      {"log at the settings file", false, true, false},
      {"settings file where an output goes", false, false, true},
  };
  for (const auto& c : cases) {
    BatchFolder s;
    s.Image("a.png", 8, 8, 1);
    s.Image("b.png", 8, 8, 2);
    fs::create_directories(s.dir / "out");
    const std::string bcs = s.Bcs(CNVCMD_FLIP_H, "*.bmp", 16, [&](BatCnvPrm& prm, std::string& path) {
      if (c.bcsOnOutput) path = s.dir / "out/a.bmp";
      prm.m_bLogOut = c.logOnInput || c.logOnBcs;
      prm.m_strLogFile = c.logOnInput ? s.dir / "in/a.png" : path;
    });
    const auto inputs = Snapshot(s.dir / "in");
    const auto settings = ReadFile(bcs);
    const testutil::CliRun r = testutil::RunCli("batch " + Quote(bcs));
    EXPECT_EQ(r.status, 1) << c.name << "\n" << r.out;
    EXPECT_EQ(Snapshot(s.dir / "in"), inputs) << c.name;
    EXPECT_EQ(ReadFile(bcs), settings) << c.name;
    if (c.bcsOnOutput) {
      EXPECT_TRUE(fs::exists(s.dir / "out/b.bmp")) << "the other file is converted";
      EXPECT_EQ(Count(r.out, "[エラー]"), 1) << r.out;
    } else {
      EXPECT_FALSE(fs::exists(s.dir / "out/b.bmp")) << c.name << ": the run must not start";
    }
  }
}

// Each log line is on the disk as soon as it happens: a run killed midway leaves the lines of
// the files it did; a log that cannot be written makes the exit status 1 and says so.
TEST(FileSafety, TheLogIsWrittenAsTheRunGoes) {
  BatchFolder s;
  for (int i = 0; i < 10; ++i) s.Image("big" + std::to_string(i) + ".png", 700, 500, i);
  const std::string log = s.dir / "run.log";
  const std::string bcs = s.Bcs(CNVCMD_COL_RDCT, "*.png", 256, [&](BatCnvPrm& prm, std::string&) {
    prm.m_bLogOut = 1;
    prm.m_strLogFile = log;
  });
  const pid_t pid = testutil::StartBatch(bcs);
  ASSERT_GT(pid, 0);
  // Wait for the second output, then kill without warning.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fs::exists(s.dir / "out/big1.png") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  kill(pid, SIGKILL);
  int st = 0;
  waitpid(pid, &st, 0);
  std::string text;
  for (uint8_t b : ReadFile(log)) text += char(b);
  EXPECT_NE(text.find("[保存] \"big0.png\""), std::string::npos) << text;

  // /dev/full takes the open and fails every write with "no space left".
  const std::string full = s.Bcs(CNVCMD_FLIP_H, "*.bmp", 16, [&](BatCnvPrm& prm, std::string& path) {
    path = s.dir / "full.bcs";
    prm.m_bLogOut = 1;
    prm.m_strLogFile = "/dev/full";
  });
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  const testutil::CliRun r = testutil::RunCli("batch " + Quote(full) + " --quiet");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("ディスクの空き容量が足りない"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("/dev/full"), std::string::npos) << r.out;
}

// A named pipe among the inputs is passed over with a log line instead of blocking the run.
TEST(FileSafety, PipesInTheInputFolderArePassedOver) {
  BatchFolder s;
  s.Image("a.png", 8, 8, 1);
  ASSERT_EQ(mkfifo((s.dir / "in/pipe.png").c_str(), 0600), 0);
  const std::string bcs = s.Bcs(CNVCMD_FLIP_H, "*.bmp");
  // A hang fails the test (status 124) instead of holding the suite.
  const testutil::CliRun r = testutil::RunCli("batch " + Quote(bcs), "timeout 60");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("[スキップ] \"pipe.png\""), std::string::npos) << r.out;
  EXPECT_TRUE(fs::exists(s.dir / "out/a.bmp"));
}

// Lists with nothing to run, and a palette built only to be thrown away, are errors.
TEST(FileSafety, EmptyListsAndLostPalettesAreErrors) {
  BatchFolder s;
  s.Image("a.png", 8, 8, 1);
  const std::string garbage = s.dir / "garbage.bcl";
  testutil::WriteFile(garbage, {0x89, 'P', 'N', 'G', 0, 1, 2, 3});
  const std::string empty = s.dir / "empty.bcl";
  testutil::WriteFile(empty, {});
  const std::string palette = s.Bcs(CNVCMD_COL_RDCT_COM_PAL_MAKE, "*.bmp", 8);
  CBatchList list;
  list.Add(palette);
  const std::string withPalette = s.dir / "palette.bcl";
  ASSERT_TRUE(list.Save(withPalette));
  const struct {
    const char* name;
    std::string args;
    int status;
    std::string says;
  } cases[] = {
      {"garbage list", Quote(garbage), 1, garbage},
      {"empty list", Quote(empty), 1, empty},
      {"palette only without a destination", Quote(palette), 2, "--palette-out"},
      {"the same in a list", Quote(withPalette), 2, "--palette-out"},
  };
  for (const auto& c : cases) {
    const testutil::CliRun r = testutil::RunCli("batch " + c.args);
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.name << "\n" << r.out;
    EXPECT_EQ(r.out.find("正常に終了しました"), std::string::npos) << c.name << "\n" << r.out;
  }
}

// A per-user store that cannot be read is reported on standard error, once, and never rewritten.
TEST(FileSafety, AnUnreadableStoreIsReportedAndKept) {
  testutil::TempDir config;
  fs::create_directories(config / "Norrwick/Quovex");
  const std::string store = config / "Norrwick/Quovex/Quovo.ini";
  const std::vector<uint8_t> garbage = {'[', 'O', 'p', 't', 0, 0xFF, 0x10, '\n', 0};
  testutil::WriteFile(store, garbage);
  const testutil::CliRun r = testutil::RunCli("formats", "XDG_CONFIG_HOME=" + Quote(config.path()));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(Count(r.out, store), 1) << r.out;
  EXPECT_NE(r.out.find("設定ファイルを読み込めませんでした"), std::string::npos) << r.out;
  EXPECT_EQ(ReadFile(store), garbage);
}

// A batch's log names the real cause of each failure: damaged content, a folder that cannot be
// made because a file stands in its way.
TEST(FileSafety, BatchFailuresNameTheirCause) {
  const struct {
    const char* name;
    bool damaged;
    const char* says;
  } cases[] = {
      {"damaged input", true, "ファイルが扱えないか内容が壊れています"},
      {"a file where the output folder goes", false,
       "保存先のフォルダを作成できません (保存先のフォルダが見つかりません)"},
  };
  for (const auto& c : cases) {
    BatchFolder s;
    s.Image("a.png", 8, 8, 1);
    if (c.damaged) testutil::WriteFile(s.dir / "in/a.png", {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0});
    testutil::WriteFile(s.dir / "blocker", {'x'});
    const std::string bcs = s.Bcs(CNVCMD_FLIP_H, "*.bmp", 16, [&](BatCnvPrm& prm, std::string&) {
      if (!c.damaged) prm.m_strOutFolder = s.dir / "blocker/out";
    });
    const testutil::CliRun r = testutil::RunCli("batch " + Quote(bcs));
    EXPECT_EQ(r.status, 1) << c.name << "\n" << r.out;
    EXPECT_NE(r.out.find(std::string("[エラー] ") + c.says), std::string::npos) << c.name << "\n" << r.out;
  }
}
