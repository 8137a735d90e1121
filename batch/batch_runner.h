// The batch runner: enumerates the input files of a BatCnvPrm, loads each through the input
// filter, runs the conversion command, saves through the output filter into the mirrored folder
// tree, and writes the log. For the common-palette commands a first pass builds one palette
// from all files. The command line and the desktop program drive it through an observer.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "model/rgba.h"

class BatCnvPrm;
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

struct BatchRunOptions {
  // Run from a batch list: the command's description is left out of the log header.
  bool listMode = false;
  // Files converted at once. More than one needs `makePlugins` (plug-in calls are not
  // re-entrant, so each worker has its own list); results and log are those of one thread.
  int jobs = 1;
  std::function<std::unique_ptr<CPluginMng>()> makePlugins;
  // The number of common-palette windows made in this program run (titles count on from it).
  int* paletteCounter = nullptr;
};

struct BatchRunResult {
  bool ok = false;
  bool aborted = false;
  int total = 0;
  int processed = 0;
  int errors = 0;
  std::string resultText;
  // The common palette of types 2 and 3.
  bool hasCommonPalette = false;
  bool alphaSeen = false;
  int commonColours = 0;
  RGBA commonPalette[256] = {};
};

BatchRunResult RunBatchConversion(BatCnvPrm& prm, CPluginMng& mng, IBatchObserver* observer,
                                  const BatchRunOptions& options = {});

// The result texts of a run.
std::string BatchResultText(bool ok, bool aborted, int errors);
