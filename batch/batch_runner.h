// The batch runner: enumerates the input files of a BatCnvPrm, loads each through the input
// filter, runs the conversion command, saves through the output filter into the mirrored folder
// tree, and writes the log. For the common-palette commands a first pass builds one palette
// from all files. The command line and the desktop program drive it through an observer.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/rgba.h"

class BatCnvPrm;
struct CommonHistograms;
class CImgInf;
class CPluginMng;

class IBatchObserver {
 public:
  virtual ~IBatchObserver();
  // The upper status line ("全 %d 個中の %d 個目を処理").
  virtual void OnStatus(const std::string& /*text*/) {}
  // Every log line, in order, without its line end.
  virtual void OnLog(const std::string& /*line*/) {}
  // Overall and per-file progress in percent.
  virtual void OnProgress(int /*overall*/, int /*perFile*/) {}
  virtual void OnErrors(int /*count*/) {}
  // Something the user should know that is not part of the log (a log file that cannot be opened).
  virtual void OnWarning(const std::string& /*text*/) {}
  // Polled often, possibly from worker threads: true stops the run at its next check.
  virtual bool AbortRequested() { return false; }
  // The common palette as a palette-only image titled "共通パレット%d" (building it only). False,
  // with `failure` set to the reason, fails the run.
  virtual bool OnCommonPalette(const std::string& /*title*/, CImgInf& /*palette*/, std::string& /*failure*/) {
    return true;
  }
};

// What part of a run to do. A common-palette batch spread over machines runs in three steps:
// the first pass over parts of the files (each making histograms), the palette built from the
// merged histograms, and the conversion of parts of the files with that palette. Each step
// writes the same header and end lines as the whole run, with the lines of its own share in
// between, so that the logs of the steps joined in order are the log of the whole run.
enum class BatchStage {
  kWhole,       // everything (the common palette from the run's own files)
  kHistograms,  // the common palette's first pass only, into BatchRunOptions::histograms
  kPalette,     // the common palette built from BatchRunOptions::histograms only
  kApply,       // the files converted with BatchRunOptions::palette (type 2)
};

// A common palette made by another step.
struct BatchCommonPalette {
  RGBA entries[256] = {};
  bool alphaSeen = false;
};

struct BatchRunOptions {
  // Run from a batch list: the command's description is left out of the log header.
  bool listMode = false;
  // Files converted at once. More than one needs `makePlugins` (plug-in calls are not
  // re-entrant, so each worker has its own list); results and log are those of one thread.
  int jobs = 1;
  std::function<std::unique_ptr<CPluginMng>()> makePlugins;
  // The number of common-palette windows made in this program run (titles count on from it).
  int* paletteCounter = nullptr;
  // Files the run reads besides its images (the batch settings file, the batch list): no output
  // and no log may land on them.
  std::vector<std::string> protectedFiles;
  // Converting in place: an output may replace the very input it was made from (the result is
  // written in full first, then takes the input's place). Without it, and always for an output
  // that would land on another input of the run, the file is refused with a logged error.
  bool replaceInputs = false;
  // Runs part `shardIndex` (from 0) of `shardCount` parts of the input list: the files
  // [n * i / N, n * (i + 1) / N) of the n files in list order, so that every machine computes the
  // same parts and the parts in order are the list. Outputs are still planned over the whole
  // list (a collision with an input of another part is decided as in the whole run). Only part 0
  // logs the names that were passed over.
  int shardIndex = 0;
  int shardCount = 1;
  BatchStage stage = BatchStage::kWhole;
  // When not empty: only these files of the list (paths relative to the input folder, as the
  // list spells them) are run, as part of the whole list (a make rule converting one file). A
  // name that is not in the list is a logged error.
  std::vector<std::string> only;
  // kHistograms: receives the histograms; kPalette: the merged histograms to build from.
  CommonHistograms* histograms = nullptr;
  // kApply: the common palette.
  const BatchCommonPalette* palette = nullptr;
  // With several jobs: the workers convert ahead but write nothing; the calling thread writes
  // each output in file order as it logs the file, so that a stop leaves exactly the outputs the
  // log names (the files converted ahead are dropped). Without it each worker writes its own.
  bool commitInOrder = false;
};

// The files [first, last) of part `index` of `count` parts of `total` files.
void ShardRange(size_t total, int index, int count, size_t& first, size_t& last);

struct BatchRunResult {
  bool ok = false;
  bool aborted = false;
  int total = 0;
  int processed = 0;
  int errors = 0;
  // Matching names that were not regular files and were passed over.
  int skipped = 0;
  // The log file could not be opened or written (reported through OnWarning); the run's
  // outcome is then not fully on record.
  bool logFailed = false;
  std::string resultText;
  // The common palette of types 2 and 3.
  bool hasCommonPalette = false;
  bool alphaSeen = false;
  int commonColours = 0;
  RGBA commonPalette[256] = {};
};

BatchRunResult RunBatchConversion(BatCnvPrm& prm, CPluginMng& mng, IBatchObserver* observer,
                                  const BatchRunOptions& options = {});

// The question asked before a run whose output folder is its input folder: "yes" converts in
// place (BatchRunOptions::replaceInputs).
inline constexpr const char* kReplaceInputsQuestion =
    "保存先フォルダが読込元フォルダと同じです。\n"
    "変換したファイルで元のファイルを置き換えますか？\n\n"
    "「いいえ」を選ぶと、元のファイルと同じ名前になるファイルは保存しません。";

// The result texts of a run.
std::string BatchResultText(bool ok, bool aborted, int errors);
