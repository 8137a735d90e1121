// Batch runs over real folders: outputs, the log bytes, abort rules, the refused settings, the
// common palette, the size limit and several workers.
#include "batch/batch_runner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "batch/bat_cnv_prm.h"
#include "batch/file_size_limit.h"
#include "batch/rdct_run.h"
#include "formats/builtin_table.h"
#include "formats/filter_list.h"
#include "formats/host_result.h"
#include "formats/plugin_manager.h"
#include "model/img_inf.h"
#include "reduce/col_rdct_prm.h"
#include "support/image_builders.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

namespace fs = std::filesystem;
using testutil::ReadFile;
using testutil::TempDir;
using testutil::WriteFile;

namespace {

// Holds one plugin manager, scanned over the built-in plugins and the build's Plugins folder,
// together with the host those plugins are given, and looks up save and load entries by their
// pattern string.
class Plugins {
 public:
  Plugins() : mng(std::string(QUOVEX_BIN_DIR) + "/Plugins") { mng.Scan(BuiltinPlugins(), &host); }
  // Each call scans a fresh manager against the same host; the runs below give it to makePlugins
  // as their source of further managers.
  std::unique_ptr<CPluginMng> Another() {
    auto m = std::make_unique<CPluginMng>(std::string(QUOVEX_BIN_DIR) + "/Plugins");
    m->Scan(BuiltinPlugins(), &host);
    return m;
  }
  // The save-list entry whose patterns are exactly `patterns`.
  FltrInf Saver(const std::string& patterns) {
    CFltrInfList list(mng);
    list.Build(kKindSave, nullptr, 0, 0);
    for (int i = 0; i < list.Count(); ++i)
      if (list.GetItem(i)->patterns == patterns) return *list.GetItem(i);
    return {};
  }
  FltrInf Loader(const std::string& patterns) {
    CFltrInfList list(mng);
    list.Build(kKindLoad, nullptr, 0, 0);
    for (int i = 0; i < list.Count(); ++i)
      if (list.GetItem(i)->patterns == patterns) return *list.GetItem(i);
    return {};
  }
  // True only when the manager reports PIRC_OK for the save made with the matching saver's ID.
  bool SaveAs(const std::string& path, const CImgInf& image, const std::string& patterns) {
    return mng.Save(path, image, false, Saver(patterns).ID, 0, 0) == PIRC_OK;
  }

  // host is declared before mng, so it is built first and destroyed last, outliving the manager
  // that was given its address.
  BuiltinHost host;
  CPluginMng mng;
};

// Records what a run reports.
class Recorder : public IBatchObserver {
 public:
  void OnLog(const std::string& line) override { log.push_back(line); }
  void OnWarning(const std::string& text) override { warnings.push_back(text); }
  // Asks to stop once any logged line begins with abortOn (rfind at position 0 is a prefix test);
  // an empty abortOn never stops the run.
  bool AbortRequested() override {
    for (const std::string& l : log)
      if (!abortOn.empty() && l.rfind(abortOn, 0) == 0) return true;
    return false;
  }
  // Keeps the title and a copy of the palette, and accepts the palette by returning true.
  bool OnCommonPalette(const std::string& title, CImgInf& palette, std::string&) override {
    titles.push_back(title);
    made = palette;
    return true;
  }
  std::vector<std::string> log, warnings, titles;
  CImgInf made;
  std::string abortOn;  // a log line starting with this asks to stop
};

// Builds an opaque picture whose channels are linear in x, y and seed modulo 256, so the same
// arguments always give the same pixels; pixels are stored row by row, four bytes each.
CImgInf Photo(int w, int h, int seed) {
  CImgInf img;
  img.SetImgNum(1);
  img.m_aryImg[0].Create(IMGTYPE_DIR, w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = img.m_aryImg[0].m_pData + (size_t(y) * size_t(w) + size_t(x)) * 4;
      p[0] = uint8_t((x * 7 + seed * 31) & 255);
      p[1] = uint8_t((y * 5 + seed * 17) & 255);
      p[2] = uint8_t(((x + y) * 3 + seed * 11) & 255);
      p[3] = 255;
    }
  return img;
}

// One temporary folder per test, with the input folder created and the output folder only named,
// so tests can check that a refused run never creates it.
struct Fixture {
  TempDir dir;
  Plugins plugins;
  CColRdctPrm current;
  std::string in, out;

  Fixture() {
    in = dir / "in";
    out = dir / "out";
    fs::create_directories(in);
  }
  // The environment points both io and plugins at the same manager; the filter names and ID are
  // set before ResolveFilters, which looks them up in that manager.
  BatCnvPrm Batch(int type, const std::string& outPatterns = "*.bmp", const RdctRunOptions& run = {}) {
    CnvCmdEnv env;
    env.rdctRun = run;
    env.currentRdct = &current;
    env.io = &plugins.mng;
    env.plugins = &plugins.mng;
    BatCnvPrm prm(env);
    prm.SetType(type);
    prm.m_pCmd->LoadAppDefault();
    prm.m_strInFolder = in;
    prm.m_strOutFolder = out;
    prm.m_strInFltrName = "対応するファイル";
    const FltrInf saver = plugins.Saver(outPatterns);
    prm.m_nOutFltrID = saver.ID;
    prm.m_strOutFltrName = saver.FltrName;
    prm.ResolveFilters(plugins.mng);
    return prm;
  }
  // Three PNGs, one damaged PNG and a text file.
  void MixedFolder() {
    for (int i = 0; i < 3; ++i)
      ASSERT_TRUE(plugins.SaveAs(in + "/p" + std::to_string(i) + ".png", Photo(24, 16, i), "*.png"));
    std::vector<uint8_t> bytes = ReadFile(in + "/p0.png");
    bytes.resize(60);
    WriteFile(in + "/p3_damaged.png", bytes);
    WriteFile(in + "/notes.txt", {'h', 'i', '\n'});
  }
};

std::string LoadErrorText(CPluginMng& mng, const std::string& path) {
  CImgInf img;
  // The text the host gives for the failure to load `path`, so that the expected log line matches
  // the plugin's own wording.
  return HostResultText(mng.Load(path, img, false, -1));
}

std::string ReadText(const std::string& path) {
  const std::vector<uint8_t> b = ReadFile(path);
  return std::string(b.begin(), b.end());
}

}  // namespace

TEST(BatchRun, FormatConversionWritesOutputsAndTheExactLog) {
  Fixture f;
  f.MixedFolder();
  BatCnvPrm prm = f.Batch(CNVCMD_FILE_FORMAT);
  prm.m_bLogOut = 1;
  prm.m_strLogFile = f.dir / "run.log";
  Recorder rec;
  // Four files are counted, the three photos and the damaged PNG, and only the damaged one is an
  // error.
  const BatchRunResult r = RunBatchConversion(prm, f.plugins.mng, &rec);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.total, 4);
  EXPECT_EQ(r.errors, 1);
  for (int i = 0; i < 3; ++i) {
    CImgInf back, want = Photo(24, 16, i);
    ASSERT_EQ(f.plugins.mng.Load(f.out + "/p" + std::to_string(i) + ".bmp", back, false, -1), PIRC_OK);
    std::vector<uint8_t> got = testutil::Bytes(back.m_aryImg[0]),
                         expected = testutil::Bytes(want.m_aryImg[0]);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t k = 3; k < got.size(); k += 4) got[k] = expected[k] = 0;  // a 24-bit bitmap keeps no alpha
    EXPECT_EQ(got, expected);
  }
  EXPECT_FALSE(fs::exists(f.out + "/p3_damaged.bmp"));
  const std::string damaged = LoadErrorText(f.plugins.mng, f.in + "/p3_damaged.png");
  // The whole log file is compared byte for byte: CRLF line endings, a header with the operation
  // and both folders quoted, then for each file a block of read, operation and save, or of read
  // and error.
  std::string want =
      "--------------------------------\r\n"
      "Quovex 一括変換\r\n"
      "--------------------------------\r\n\r\n"
      "変換動作 ： ファイルフォーマット変換\r\n\r\n"
      "読込元フォルダ\r\n\"" +
      f.in +
      "\"\r\n\r\n"
      "保存先フォルダ\r\n\"" +
      f.out +
      "\"\r\n\r\n"
      "\r\n"
      "--------------------------------\r\n";
  for (int i = 0; i < 3; ++i) {
    const std::string n = "p" + std::to_string(i);
    want += "\r\n[読込] \"" + n + ".png\"\r\n[ファイルフォーマット変換] \"" + n + ".png\"\r\n[保存] \"" + n +
            ".bmp\"\r\n";
  }
  want += "\r\n[読込] \"p3_damaged.png\"\r\n[エラー] " + damaged + "\r\n";
  want += "\r\n一括変換終了\r\n\r\n 1個のエラーがありました\r\n";
  EXPECT_EQ(ReadText(prm.m_strLogFile), want);
  // The observer receives the same lines without their CRLF endings.
  EXPECT_EQ(rec.log.back(), " 1個のエラーがありました");
}

TEST(BatchRun, ErrorAbortStopsAtTheFirstError) {
  Fixture f;
  f.MixedFolder();
  // In byte order, p0.png < p0_damaged.png < p1.png, since '.' sorts before '_'; the run stops at
  // the damaged file, after p0 and before p1.
  fs::rename(f.in + "/p3_damaged.png", f.in + "/p0_damaged.png");
  BatCnvPrm prm = f.Batch(CNVCMD_FILE_FORMAT);
  prm.m_bErrorAbort = 1;
  Recorder rec;
  const BatchRunResult r = RunBatchConversion(prm, f.plugins.mng, &rec);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.resultText, "エラーが発生したので処理を中止しました");
  EXPECT_EQ(rec.log.back(), "エラーが発生したので処理を中止しました");
  EXPECT_TRUE(fs::exists(f.out + "/p0.bmp"));  // p0.png comes before p0_damaged.png
  EXPECT_FALSE(fs::exists(f.out + "/p1.bmp"));
}

TEST(BatchRun, SubfoldersAreMirroredWithTheOutputExtension) {
  Fixture f;
  fs::create_directories(f.in + "/a");
  // The upper-case .PNG is still picked up, and the output keeps the subfolder a, with a
  // lower-case .bmp extension.
  ASSERT_TRUE(f.plugins.SaveAs(f.in + "/a/b.PNG", Photo(8, 8, 1), "*.png"));
  BatCnvPrm prm = f.Batch(CNVCMD_FILE_FORMAT);
  prm.m_bInSubFolder = 1;
  const BatchRunResult r = RunBatchConversion(prm, f.plugins.mng, nullptr);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.errors, 0);
  EXPECT_TRUE(fs::exists(f.out + "/a/b.bmp"));
  EXPECT_EQ(r.resultText, "正常に終了しました");
}

TEST(BatchRun, AnEmptyFolderSucceedsWithNoFiles) {
  Fixture f;
  BatCnvPrm prm = f.Batch(CNVCMD_FLIP_H);
  Recorder rec;
  const BatchRunResult r = RunBatchConversion(prm, f.plugins.mng, &rec);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.total, 0);
  EXPECT_EQ(r.resultText, "正常に終了しました");
}

TEST(BatchRun, SettingsThatCannotRunAreRefusedBeforeAnyFile) {
  // Each case spoils one setting of an otherwise working batch; each must fail with one error,
  // before any file is read and before the output folder is made.
  struct Case {
    const char* name;
    std::function<void(BatCnvPrm&, Fixture&)> spoil;
    const char* error;
  } cases[] = {
      {"empty input folder", [](BatCnvPrm& p, Fixture&) { p.m_strInFolder.clear(); },
       "読込元フォルダが指定されていません"},
      {"empty output folder", [](BatCnvPrm& p, Fixture&) { p.m_strOutFolder.clear(); },
       "保存先フォルダが指定されていません"},
      {"missing input folder", [](BatCnvPrm& p, Fixture& f) { p.m_strInFolder = f.dir / "nowhere"; },
       "読込元フォルダが見つかりません"},
      {"unknown input filter",
       [](BatCnvPrm& p, Fixture& f) {
         p.m_strInFltrName = "no such filter";
         p.ResolveFilters(f.plugins.mng);
       },
       "読込形式のプラグインが見つかりません"},
      {"unknown output filter",
       [](BatCnvPrm& p, Fixture& f) {
         p.m_strOutFltrName = "no such filter";
         p.ResolveFilters(f.plugins.mng);
       },
       "保存形式のプラグインが見つかりません"},
  };
  for (const Case& c : cases) {
    // A fresh fixture per case, so an output folder made by one case cannot hide another case's
    // result.
    Fixture f;
    f.MixedFolder();
    BatCnvPrm prm = f.Batch(CNVCMD_FILE_FORMAT);
    c.spoil(prm, f);
    Recorder rec;
    const BatchRunResult r = RunBatchConversion(prm, f.plugins.mng, &rec);
    EXPECT_FALSE(r.ok) << c.name;
    EXPECT_EQ(r.errors, 1) << c.name;
    EXPECT_EQ(r.resultText, "エラーが発生したので処理を中止しました") << c.name;
    bool found = false;
    for (const std::string& l : rec.log) {
      // The message is matched as a prefix after the [エラー] tag, and no line may show a file being
      // read.
      found |= l.rfind(std::string("[エラー] ") + c.error, 0) == 0;
      EXPECT_EQ(l.find("[読込]"), std::string::npos) << c.name;
    }
    EXPECT_TRUE(found) << c.name;
    EXPECT_FALSE(fs::exists(f.out)) << c.name;
  }
}

TEST(BatchRun, ALogFileThatCannotBeOpenedIsReportedAndTheRunGoesOn) {
  Fixture f;
  f.MixedFolder();
  BatCnvPrm prm = f.Batch(CNVCMD_FILE_FORMAT);
  prm.m_bLogOut = 1;
  // A log path inside folders that do not exist cannot be opened; the run reports one warning
  // naming the path and still writes the outputs.
  prm.m_strLogFile = f.dir / "no/such/folder/run.log";
  Recorder rec;
  const BatchRunResult r = RunBatchConversion(prm, f.plugins.mng, &rec);
  EXPECT_TRUE(r.ok);
  ASSERT_EQ(rec.warnings.size(), 1u);
  EXPECT_NE(rec.warnings[0].find(prm.m_strLogFile), std::string::npos);
  EXPECT_TRUE(fs::exists(f.out + "/p2.bmp"));
}

TEST(BatchRun, AnAbortStopsAfterTheCurrentStepAndLeavesNoPartialFile) {
  Fixture f;
  f.MixedFolder();
  BatCnvPrm prm = f.Batch(CNVCMD_FILE_FORMAT);
  Recorder rec;
  // The first [保存] line asks for a stop, so one file is processed and the run ends as cancelled.
  rec.abortOn = "[保存]";
  const BatchRunResult r = RunBatchConversion(prm, f.plugins.mng, &rec);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.aborted);
  EXPECT_EQ(r.resultText, "ユーザーによりキャンセルされました");
  EXPECT_EQ(r.processed, 1);
  // The file that was about to be saved was not written, nor anything after it.
  EXPECT_FALSE(fs::exists(f.out) && !fs::is_empty(f.out));
  // The cancellation error is the third line from the end of what the observer received.
  EXPECT_EQ(rec.log[rec.log.size() - 3], "[エラー] 一括変換を中止しました");
}

TEST(BatchRun, SeveralWorkersGiveTheSameOutputsAndLog) {
  Fixture f;
  for (int i = 0; i < 7; ++i)
    ASSERT_TRUE(f.plugins.SaveAs(f.in + "/img" + std::to_string(i) + ".png", Photo(40, 30, i), "*.png"));
  std::vector<uint8_t> bytes = ReadFile(f.in + "/img0.png");
  bytes.resize(70);
  // A 70-byte damaged copy gives each run one error, at the same place in file order.
  WriteFile(f.in + "/img3x.png", bytes);
  std::map<int, std::pair<std::vector<std::string>, std::map<std::string, std::vector<uint8_t>>>> runs;
  for (int jobs : {1, 3}) {
    BatCnvPrm prm = f.Batch(CNVCMD_COL_RDCT, "*.png");
    ColRdctPrmOf(*prm.m_pCmd)->m_nOutColNum = 16;
    prm.m_strOutFolder = f.dir / ("out" + std::to_string(jobs));
    BatchRunOptions opt;
    opt.jobs = jobs;
    // makePlugins supplies further plugin managers, each one from Another().
    opt.makePlugins = [&] { return f.plugins.Another(); };
    Recorder rec;
    const BatchRunResult r = RunBatchConversion(prm, f.plugins.mng, &rec, opt);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.errors, 1);
    // Each run writes to its own folder, so the folder name is replaced by OUT before the logs are
    // compared.
    for (std::string& l : rec.log) {
      const size_t at = l.find(prm.m_strOutFolder);
      if (at != std::string::npos) l.replace(at, prm.m_strOutFolder.size(), "OUT");
    }
    runs[jobs].first = rec.log;
    for (const auto& e : fs::directory_iterator(prm.m_strOutFolder))
      runs[jobs].second[e.path().filename().string()] = ReadFile(e.path().string());
  }
  // One worker and three workers must give equal logs and byte-identical outputs, seven of them,
  // since the damaged file gives none.
  EXPECT_EQ(runs[1].first, runs[3].first);
  EXPECT_EQ(runs[1].second, runs[3].second);
  EXPECT_EQ(runs[1].second.size(), 7u);
}

// With outputs committed in file order, several workers still give one thread's outputs and log,
// and a stop leaves exactly the outputs the log names: none of the files converted ahead.
TEST(BatchRun, OutputsCommittedInOrderMatchTheLogWhenStopped) {
  Fixture f;
  for (int i = 0; i < 7; ++i)
    ASSERT_TRUE(f.plugins.SaveAs(f.in + "/img" + std::to_string(i) + ".png", Photo(40, 30, i), "*.png"));
  // Stops as the second file's output is logged; asked from every worker, so kept atomic.
  class StopAtSecondSave : public Recorder {
   public:
    void OnLog(const std::string& line) override {
      Recorder::OnLog(line);
      // saves counts the [保存] lines; reaching 2 raises the atomic flag that AbortRequested
      // returns.
      if (line.rfind("[保存]", 0) == 0 && ++saves == 2) stop.store(true);
    }
    bool AbortRequested() override { return stop.load(); }
    std::atomic<bool> stop{false};
    int saves = 0;
  };
  std::map<bool, std::map<std::string, std::vector<uint8_t>>> outputs;
  for (bool stopping : {false, true}) {
    SCOPED_TRACE(stopping);
    BatCnvPrm prm = f.Batch(CNVCMD_COL_RDCT, "*.png");
    ColRdctPrmOf(*prm.m_pCmd)->m_nOutColNum = 16;
    prm.m_strOutFolder = f.dir / (stopping ? "stopped" : "whole");
    BatchRunOptions opt;
    opt.jobs = 4;
    opt.commitInOrder = true;
    opt.makePlugins = [&] { return f.plugins.Another(); };
    StopAtSecondSave rec;
    // Starting at -100 keeps the count from reaching 2 in a seven-file run, so the whole run goes
    // through.
    if (!stopping) rec.saves = -100;
    const BatchRunResult r = RunBatchConversion(prm, f.plugins.mng, &rec, opt);
    EXPECT_EQ(r.aborted, stopping);
    for (const auto& e : fs::directory_iterator(prm.m_strOutFolder))
      outputs[stopping][e.path().filename().string()] = ReadFile(e.path().string());
  }
  ASSERT_EQ(outputs[false].size(), 7u);
  // The stop comes as the second file's save is logged: that file is not written either.
  ASSERT_EQ(outputs[true].size(), 1u) << "only the files whose save the log completes";
  for (const auto& [name, bytes] : outputs[true]) EXPECT_EQ(bytes, outputs[false][name]) << name;
  EXPECT_EQ(outputs[true].count("img0.png"), 1u);
}

// The reductions of a run take its run options: a refined run writes what a refined reduction
// of each input gives, and refinement reaches the common palette too.
TEST(BatchRun, ReductionsTakeTheRunOptions) {
  Fixture f;
  for (int i = 0; i < 2; ++i)
    ASSERT_TRUE(f.plugins.SaveAs(f.in + "/r" + std::to_string(i) + ".png", Photo(40, 30, i), "*.png"));
  RdctRunOptions refined;
  refined.refineIterations = 12;
  // Returns the RGB bytes of the first image, converting an indexed picture to direct colour first
  // and dropping alpha, so outputs of different formats compare by colour alone.
  auto rgb = [](CImgInf img) {
    if (img.GetImgType(0) == IMGTYPE_IDX) {
      EXPECT_TRUE(img.ConvIdx2Dir(0));
    }
    std::vector<uint8_t> out;
    const CImgDatIf& p = img.m_aryImg[0];
    for (int i = 0; i < p.m_nWidth * p.m_nHeight; ++i)
      out.insert(out.end(), p.m_pData + 4 * i, p.m_pData + 4 * i + 3);
    return out;
  };
  BatCnvPrm prm = f.Batch(CNVCMD_COL_RDCT, "*.bmp", refined);
  ColRdctPrmOf(*prm.m_pCmd)->m_nOutColNum = 16;
  Recorder rec;
  ASSERT_TRUE(RunBatchConversion(prm, f.plugins.mng, &rec, {}).ok);
  for (int i = 0; i < 2; ++i) {
    const std::string name = "r" + std::to_string(i);
    CImgInf source, written;
    ASSERT_EQ(f.plugins.mng.Load(f.in + "/" + name + ".png", source, false, -1), PIRC_OK);
    ASSERT_EQ(f.plugins.mng.Load(f.out + "/" + name + ".bmp", written, false, -1), PIRC_OK);
    std::unique_ptr<CImgInf> want, plain;
    // want is reduced with the refined options and plain with the defaults; the written file must
    // match want.
    ASSERT_EQ(RunImageReduction(*ColRdctPrmOf(*prm.m_pCmd), source, 0, nullptr, nullptr, want, refined),
              RDCTERR_NONE);
    ASSERT_EQ(RunImageReduction(*ColRdctPrmOf(*prm.m_pCmd), source, 0, nullptr, nullptr, plain),
              RDCTERR_NONE);
    EXPECT_EQ(rgb(written), rgb(*want)) << name;
    // If refinement gave the same pixels, the test could not tell a refined run from a plain one.
    EXPECT_NE(rgb(*want), rgb(*plain)) << name << ": refinement changed nothing, so the test shows nothing";
  }

  BatchRunResult common[2];
  for (int k = 0; k < 2; ++k) {
    // k = 0 builds the common palette without refinement and k = 1 with it; the two palettes must
    // differ.
    BatCnvPrm com = f.Batch(CNVCMD_COL_RDCT_COM_PAL_MAKE, "*.bmp", k ? refined : RdctRunOptions{});
    ColRdctPrmOf(*com.m_pCmd)->m_nOutColNum = 16;
    Recorder r;
    common[k] = RunBatchConversion(com, f.plugins.mng, &r, {});
    ASSERT_TRUE(common[k].hasCommonPalette);
  }
  EXPECT_NE(std::memcmp(common[0].commonPalette, common[1].commonPalette, sizeof common[0].commonPalette), 0);
}

TEST(BatchRun, CommonPaletteGivesEveryOutputTheSamePalette) {
  Fixture f;
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(
        f.plugins.SaveAs(f.in + "/photo" + std::to_string(i) + ".png", Photo(64, 48, i * 3), "*.png"));
  BatCnvPrm prm = f.Batch(CNVCMD_COL_RDCT_COM_PAL, "*.png");
  ColRdctPrmOf(*prm.m_pCmd)->m_nOutColNum = 32;
  Recorder rec;
  const BatchRunResult r = RunBatchConversion(prm, f.plugins.mng, &rec);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.errors, 0);
  EXPECT_TRUE(r.hasCommonPalette);
  std::vector<RGBA> first;
  for (int i = 0; i < 3; ++i) {
    CImgInf back;
    ASSERT_EQ(f.plugins.mng.Load(f.out + "/photo" + std::to_string(i) + ".png", back, false, -1), PIRC_OK);
    ASSERT_EQ(back.PalNum(), 1);
    // Each output's palette, read back, must equal the common palette entry for entry, all 32
    // entries.
    std::vector<RGBA> pal(back.Pal(0)->m_pCol, back.Pal(0)->m_pCol + back.GetColNum(0));
    ASSERT_EQ(int(pal.size()), 32);
    for (int k = 0; k < 32; ++k) EXPECT_EQ(RgbaToU32(pal[size_t(k)]), RgbaToU32(r.commonPalette[k])) << k;
    if (i == 0) first = pal;
  }
  // ImageMagick, reading the outputs on its own, finds only colours of the common palette.
  if (testutil::HaveProgram("convert")) {
    std::set<uint32_t> allowed;
    for (int k = 0; k < 32; ++k) allowed.insert(RgbaToU32(r.commonPalette[k]) & 0xFFFFFFu);
    for (int i = 0; i < 3; ++i) {
      const auto img = testutil::MagickRead(f.out + "/photo" + std::to_string(i) + ".png");
      ASSERT_TRUE(img);
      for (size_t k = 0; k < img->rgba.size(); k += 4) {
        const uint32_t c =
            uint32_t(img->rgba[k]) | uint32_t(img->rgba[k + 1]) << 8 | uint32_t(img->rgba[k + 2]) << 16;
        ASSERT_TRUE(allowed.count(c)) << i << " pixel " << k / 4;
      }
    }
  }
  bool sawBuild = false;
  // The log must include the step that builds the common palette.
  for (const std::string& l : rec.log) sawBuild |= l == "[共通パレット構築]";
  EXPECT_TRUE(sawBuild);
}

TEST(BatchRun, CommonPaletteWithDirectColourFailsBeforeAnyFile) {
  Fixture f;
  f.MixedFolder();
  for (int type : {CNVCMD_COL_RDCT_COM_PAL, CNVCMD_COL_RDCT_COM_PAL_MAKE}) {
    BatCnvPrm prm = f.Batch(type);
    // Asking for the direct-colour count with a common palette is refused for both common-palette
    // types before any file is read.
    ColRdctPrmOf(*prm.m_pCmd)->m_nOutColNum = kDirectColourCount;
    Recorder rec;
    const BatchRunResult r = RunBatchConversion(prm, f.plugins.mng, &rec);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errors, 1);
    for (const std::string& l : rec.log) EXPECT_EQ(l.find("[読込]"), std::string::npos);
    EXPECT_NE(std::find(rec.log.begin(), rec.log.end(),
                        "[エラー] ダイレクトカラー減色では共通パレットが作れません"),
              rec.log.end());
  }
}

TEST(BatchRun, BuildingTheCommonPaletteOnlyMakesNumberedPalettes) {
  Fixture f;
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(f.plugins.SaveAs(f.in + "/q" + std::to_string(i) + ".png", Photo(16, 16, i), "*.png"));
  int counter = 0;
  for (int run = 1; run <= 2; ++run) {
    BatCnvPrm prm = f.Batch(CNVCMD_COL_RDCT_COM_PAL_MAKE);
    // No output folder: building the palette alone writes no picture files.
    prm.m_strOutFolder.clear();
    ColRdctPrmOf(*prm.m_pCmd)->m_nOutColNum = 16;
    BatchRunOptions opt;
    // The counter is shared by both runs, so the palettes are titled 共通パレット1 and then 共通パレット2.
    opt.paletteCounter = &counter;
    Recorder rec;
    const BatchRunResult r = RunBatchConversion(prm, f.plugins.mng, &rec, opt);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(rec.titles.size(), 1u);
    EXPECT_EQ(rec.titles[0], "共通パレット" + std::to_string(run));
    // The observer receives a palette-only image with the 16 colours asked for.
    EXPECT_TRUE(rec.made.IsPalOnly());
    EXPECT_EQ(rec.made.GetColNum(0), 16);
  }
  EXPECT_FALSE(fs::exists(f.out));
}

TEST(BatchRun, FileSizeLimitKeepsEveryOutputWithinTheLimit) {
  Fixture f;
  for (int i = 0; i < 2; ++i)
    ASSERT_TRUE(f.plugins.SaveAs(f.in + "/s" + std::to_string(i) + ".png", Photo(64, 64, i), "*.png"));
  TempDir tmp;
  // TMPDIR points at an empty folder during the run, so the test can check afterwards that the run
  // left no files there.
  setenv("TMPDIR", tmp.path().c_str(), 1);
  BatCnvPrm prm = f.Batch(CNVCMD_COL_RDCT_FILE_SIZE, "*.gif");
  FSzLmCrdOpt& opt = *FileSizeOptOf(*prm.m_pCmd);
  opt.m_nFileFormat = FSzLmCrdOpt::kGif;
  // A limit of 1500 bytes for each GIF output.
  opt.m_nLimVal = 1500;
  opt.m_nRadix = FSzLmCrdOpt::kBytes;
  Recorder rec;
  const BatchRunResult r = RunBatchConversion(prm, f.plugins.mng, &rec);
  unsetenv("TMPDIR");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.errors, 0);
  for (int i = 0; i < 2; ++i) {
    const std::string out = f.out + "/s" + std::to_string(i) + ".gif";
    ASSERT_TRUE(fs::exists(out));
    EXPECT_LE(fs::file_size(out), 1500u);
  }
  bool noted = false;
  for (const std::string& l : rec.log)
    noted |= l.find("色に減色しました") != std::string::npos && l.rfind("    ", 0) == 0;
  EXPECT_TRUE(noted);
  EXPECT_TRUE(tmp.Entries().empty());
}

// A batch settings file written in CP932, as the same layout is written on Windows, spelled out
// byte by byte: its Japanese filter names, folder and log names are read as UTF-8, so the
// filters are found and the batch runs.
TEST(BatchRun, ACp932SettingsFileRuns) {
  Fixture f;
  // Folder names in Japanese, to check that the CP932 bytes below become these UTF-8 paths.
  const std::string in = f.dir / "入力", out = f.dir / "出力";
  fs::create_directories(in);
  for (int i = 0; i < 2; ++i)
    ASSERT_TRUE(f.plugins.SaveAs(in + "/p" + std::to_string(i) + ".png", Photo(5, 3, i), "*.png"));
  const FltrInf saver = f.plugins.Saver("*.bmp");
  ASSERT_EQ(saver.FltrName, "WindowsビットマップBMP (*.bmp)");
  // "$" stands for the test's folder and "#" for the saver's identifier (neither byte can be
  // the second byte of a CP932 character).
  std::string bcs =
      ";-----------------------------------------------------------------------\r\n"
      "; Quovex\r\n"
      ";   \x88\xEA\x8A\x87\x95\xCF\x8A\xB7\x90\xDD\x92\xE8\x83\x74\x83\x40\x83\x43\x83\x8B\r\n"  // 一括変換設定ファイル
      ";-----------------------------------------------------------------------\r\n"
      "\r\n"
      "[SettingsCommonInformationSection]\r\n"
      "{\r\n"
      "  CreaterAppName=Quovex\r\n"
      "  SettingFmtType=BatchConvertSettings\r\n"
      "  SettingFmtVers=100\r\n"
      "}\r\n"
      "[BatchConvertSettings]\r\n"
      "{\r\n"
      "  [BatCnv]\r\n"
      "  {\r\n"
      "    Type=9\r\n"
      "    InFltrInf_ID=-1\r\n"
      "    InFltrInf_FltrName=\x91\xCE\x89\x9E\x82\xB7\x82\xE9\x83\x74\x83\x40\x83\x43\x83\x8B\r\n"  // 対応するファイル
      "    InFolder=$/\x93\xFC\x97\xCD\r\n"                                                          // 入力
      "    InSubFolderEnb=0\r\n"
      "    OutFltrInf_ID=#\r\n"
      "    OutFltrInf_FltrName=Windows\x83\x72\x83\x62\x83\x67\x83\x7D\x83\x62\x83\x76"  // Windowsビットマップ
      "BMP (*.bmp)\r\n"
      "    OutFolder=$/\x8F\x6F\x97\xCD\r\n"  // 出力
      "    LogOutEnb=1\r\n"
      "    LogOutFname=$/\x83\x8D\x83\x4F.txt\r\n"  // ログ.txt
      "    ErrorAbortEnb=0\r\n"
      "  }\r\n"
      "}\r\n";
  // Each '$' in turn becomes the test folder; the search starts over each time because the
  // replacement changes the string's length.
  for (size_t at; (at = bcs.find('$')) != std::string::npos;) bcs.replace(at, 1, f.dir.path());
  // The single '#' becomes the saver's ID, so the settings name the same output filter that the
  // manager has.
  bcs.replace(bcs.find('#'), 1, std::to_string(saver.ID));
  const std::string path = f.dir / "cp932.bcs";
  WriteFile(path, std::vector<uint8_t>(bcs.begin(), bcs.end()));
  CnvCmdEnv env;
  env.currentRdct = &f.current;
  env.io = &f.plugins.mng;
  env.plugins = &f.plugins.mng;
  BatCnvPrm prm(env);
  // Loading turns the names into UTF-8 and resolves the filters, so the input patterns are filled
  // in and the output patterns come from the BMP saver.
  ASSERT_TRUE(LoadBatchSettings(prm, path, f.plugins.mng));
  EXPECT_EQ(prm.m_nType, CNVCMD_FLIP_H);
  EXPECT_EQ(prm.m_strInFltrName, "対応するファイル");
  EXPECT_EQ(prm.m_strInFolder, in);
  EXPECT_FALSE(prm.m_strInPatterns.empty());
  EXPECT_EQ(prm.m_strOutPatterns, "*.bmp");
  Recorder rec;
  const BatchRunResult r = RunBatchConversion(prm, f.plugins.mng, &rec);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.total, 2);
  EXPECT_EQ(r.errors, 0);
  for (int i = 0; i < 2; ++i) {
    CImgInf back;
    ASSERT_EQ(f.plugins.mng.Load(out + "/p" + std::to_string(i) + ".bmp", back, false, -1), PIRC_OK) << i;
    // Flipped left to right: the first pixel is the photograph's last of the row.
    EXPECT_EQ(std::memcmp(back.m_aryImg[0].Cell(0, 0), Photo(5, 3, i).m_aryImg[0].Cell(4, 0), 3), 0) << i;
  }
  // The log file, named ログ.txt in CP932 in the settings, is created under its UTF-8 name.
  EXPECT_TRUE(fs::exists(f.dir / "ログ.txt"));
}
