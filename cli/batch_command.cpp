// quovo-cli batch: runs a batch settings file (".bcs") or a batch list (".bcl") unattended,
// with the log lines on standard error, the log file where the settings say, and Ctrl+C
// stopping after the step that runs (a file being written is never left half-written).
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "batch/bat_cnv_prm.h"
#include "batch/batch_list.h"
#include "batch/batch_runner.h"
#include "batch/file_size_limit.h"
#include "cli/cli_context.h"
#include "cli/commands.h"
#include "formats/filter_list.h"
#include "model/img_inf.h"
#include "platform/paths.h"
#include "reduce/col_rdct_prm.h"
#include "reduce/palette_refine.h"
#include "reduce/rdct_refine_prm.h"
#include "settings/settings_target.h"

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

void OnInterrupt(int) { g_interrupted = 1; }

constexpr int kExitOk = 0, kExitErrors = 1, kExitUsage = 2, kExitAborted = 3;

class CliBatchObserver : public IBatchObserver {
 public:
  CliBatchObserver(CliContext& ctx, std::string paletteOut, bool quiet)
      : m_ctx(ctx), m_paletteOut(std::move(paletteOut)), m_quiet(quiet) {}
  void OnLog(const std::string& line) override {
    if (!m_quiet) std::fprintf(stderr, "%s\n", line.c_str());
  }
  void OnWarning(const std::string& text) override {
    std::fprintf(stderr, "quovo-cli batch: %s\n", text.c_str());
  }
  bool AbortRequested() override { return g_interrupted != 0; }
  bool OnCommonPalette(const std::string& title, CImgInf& palette, std::string& failure) override {
    if (m_paletteOut.empty()) {
      std::fprintf(stderr, "quovo-cli batch: %s was built; --palette-out FILE saves it\n", title.c_str());
      return true;
    }
    if (SaveImageFile(m_ctx, m_paletteOut, palette)) return true;
    failure = "パレットを保存できませんでした";
    return false;
  }

 private:
  CliContext& m_ctx;
  std::string m_paletteOut;
  bool m_quiet;
};

struct BatchArgs {
  std::string file, in, out, paletteOut;
  int jobs = 0;
  bool quiet = false;
  // --refine, --no-refine, --refine-iterations N (-1: the desktop program's choice).
  int refineIterations = -1;
  // --write: the settings of a new batch settings file.
  std::string write, command, inFormat, outFormat, crs, log;
  int colours = 0;
  long long maxSize = -1;
  bool subfolders = false, errorAbort = false;
  // --replace-inputs: converting in place may replace each input with its own result.
  bool replaceInputs = false;
};

bool ParseArgs(const std::vector<std::string>& args, BatchArgs& a) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& s = args[i];
    auto value = [&](std::string& v) {
      if (i + 1 >= args.size()) return false;
      v = args[++i];
      return true;
    };
    if (s == "--in") {
      if (!value(a.in)) return false;
    } else if (s == "--out") {
      if (!value(a.out)) return false;
    } else if (s == "--palette-out") {
      if (!value(a.paletteOut)) return false;
    } else if (s == "--jobs" || s == "-j") {
      std::string v;
      if (!value(v)) return false;
      char* end = nullptr;
      const long n = std::strtol(v.c_str(), &end, 10);
      if (v.empty() || *end || n < 1 || n > 64) return false;
      a.jobs = int(n);
    } else if (s == "--quiet" || s == "-q") {
      a.quiet = true;
    } else if (s == "--refine") {
      a.refineIterations = kDefaultRefineIterations;
    } else if (s == "--no-refine") {
      a.refineIterations = 0;
    } else if (s == "--refine-iterations") {
      std::string v;
      if (!value(v)) return false;
      char* end = nullptr;
      const long n = std::strtol(v.c_str(), &end, 10);
      if (v.empty() || *end || n < 0 || n > kMaxRefineIterations) return false;
      a.refineIterations = int(n);
    } else if (s == "--write") {
      if (!value(a.write)) return false;
    } else if (s == "--command") {
      if (!value(a.command)) return false;
    } else if (s == "--in-format") {
      if (!value(a.inFormat)) return false;
    } else if (s == "--out-format") {
      if (!value(a.outFormat)) return false;
    } else if (s == "--settings") {
      if (!value(a.crs)) return false;
    } else if (s == "--log") {
      if (!value(a.log)) return false;
    } else if (s == "--colors" || s == "--colours") {
      std::string v;
      if (!value(v)) return false;
      char* end = nullptr;
      const long n = std::strtol(v.c_str(), &end, 10);
      if (v.empty() || *end || ((n < 2 || n > 256) && n != kDirectColourCount)) return false;
      a.colours = int(n);
    } else if (s == "--max-size") {
      std::string v;
      if (!value(v)) return false;
      char* end = nullptr;
      const long long n = std::strtoll(v.c_str(), &end, 10);
      if (v.empty() || *end || n < 0 || n > FSzLmCrdOpt::kMaxLimitValue) return false;
      a.maxSize = n;
    } else if (s == "--subfolders") {
      a.subfolders = true;
    } else if (s == "--error-abort") {
      a.errorAbort = true;
    } else if (s == "--replace-inputs") {
      a.replaceInputs = true;
    } else if (!s.empty() && s[0] == '-') {
      return false;
    } else if (a.file.empty()) {
      a.file = s;
    } else {
      return false;
    }
  }
  if (!a.write.empty()) return a.file.empty() && !a.command.empty();
  return !a.file.empty();
}

// The command type named by a number or by its name in the list of commands.
int CommandType(const std::string& text) {
  char* end = nullptr;
  const long n = std::strtol(text.c_str(), &end, 10);
  if (!text.empty() && !*end) return n >= 0 && n < kCnvCmdTypeCount ? int(n) : -1;
  for (int t = 0; t < kCnvCmdTypeCount; ++t)
    if (text == CnvCmdName(t)) return t;
  return -1;
}

// The list entry of a format named by an extension: for loading, "" is every supported file.
bool FindFormat(CPluginMng& mng, int kind, const std::string& ext, int32_t& id, std::string& name) {
  CFltrInfList list(mng);
  list.Build(kind, nullptr, 0, 0);
  const int item = ext.empty() ? (kind == kKindLoad ? 0 : -1) : list.FindByExt(ext, -1);
  const FltrInf* f = list.GetItem(item);
  if (!f) return false;
  id = f->ID;
  name = f->FltrName;
  return true;
}

int WriteSettings(CliContext& ctx, CColRdctPrm& current, const BatchArgs& a) {
  // A settings file is written only over one of its kind, never over an image or a list.
  if (const SettingsTarget target = CheckSettingsTarget(a.write, kBcsFmtType);
      !SettingsTargetWritable(target)) {
    std::fprintf(stderr, "quovo-cli batch: --write %s: %s\n", a.write.c_str(),
                 SettingsTargetText(target).c_str());
    return kExitUsage;
  }
  const int type = CommandType(a.command);
  if (type < 0) {
    std::fprintf(stderr, "quovo-cli batch: unknown command '%s'; the commands are:\n", a.command.c_str());
    for (int t = 0; t < kCnvCmdTypeCount; ++t) std::fprintf(stderr, "  %2d  %s\n", t, CnvCmdName(t));
    return kExitUsage;
  }
  CnvCmdEnv env;
  env.app = &ctx.userSettings();
  env.currentRdct = &current;
  BatCnvPrm prm(env);
  prm.SetType(type);
  prm.m_pCmd->LoadAppDefault();
  prm.m_strInFolder = a.in;
  prm.m_strOutFolder = a.out;
  prm.m_bInSubFolder = a.subfolders;
  prm.m_bErrorAbort = a.errorAbort;
  prm.m_bLogOut = !a.log.empty();
  prm.m_strLogFile = a.log;
  if (!FindFormat(ctx.plugins(), kKindLoad, a.inFormat, prm.m_nInFltrID, prm.m_strInFltrName)) {
    std::fprintf(stderr, "quovo-cli batch: no loader for '%s'\n", a.inFormat.c_str());
    return kExitUsage;
  }
  if (type != CNVCMD_COL_RDCT_COM_PAL_MAKE &&
      !FindFormat(ctx.plugins(), kKindSave, a.outFormat, prm.m_nOutFltrID, prm.m_strOutFltrName)) {
    std::fprintf(stderr, "quovo-cli batch: no saver for '%s' (--out-format EXT)\n", a.outFormat.c_str());
    return kExitUsage;
  }
  if (CColRdctPrm* rdct = ColRdctPrmOf(*prm.m_pCmd)) {
    if (!a.crs.empty() && !rdct->LoadCrs(a.crs)) {
      std::fprintf(stderr, "%s\n\n読込に失敗しました。\n", a.crs.c_str());
      return kExitErrors;
    }
    if (a.colours) {
      rdct->m_nOutColNum = a.colours;
      rdct->DeriveGroupLayout(a.colours);
    }
  }
  if (FSzLmCrdOpt* opt = FileSizeOptOf(*prm.m_pCmd); opt && a.maxSize >= 0) {
    opt->m_nLimVal = int32_t(a.maxSize);
    opt->m_nRadix = FSzLmCrdOpt::kBytes;
    if (paths::EqualsIgnoreCase(a.outFormat, "png")) opt->m_nFileFormat = FSzLmCrdOpt::kPng;
  }
  if (!SaveBatchSettings(prm, a.write, ctx.plugins())) {
    std::fprintf(stderr, "%s\n\n保存に失敗しました。\n", a.write.c_str());
    return kExitErrors;
  }
  std::fprintf(stderr, "%s", prm.m_pCmd->GetText().c_str());
  return kExitOk;
}

int Jobs(int requested) {
  if (requested > 0) return requested;
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : int(n > 64 ? 64 : n);
}

// The run options of the reductions: the refinement asked for or the desktop program's choice;
// the cores the files converted at once leave to each reduction.
RdctRunOptions ReductionRun(CliContext& ctx, const BatchArgs& a) {
  RdctRunOptions run;
  if (a.refineIterations >= 0) {
    run.refineIterations = a.refineIterations;
  } else {
    CRdctRefinePrm refine;
    refine.LoadAppDefault(&ctx.userSettings());
    run.refineIterations = refine.Iterations();
  }
  run.threads = std::max(1, Jobs(0) / Jobs(a.jobs));
  return run;
}

// Runs one settings file; fills the counts; returns the run's result. `list` is the batch list
// the file came from (empty for a single settings file).
BatchRunResult RunOne(CliContext& ctx, CColRdctPrm& current, const std::string& path, const BatchArgs& a,
                      const std::string& list, int& paletteCounter, bool& loaded) {
  CnvCmdEnv env;
  env.app = &ctx.userSettings();
  env.currentRdct = &current;
  env.io = &ctx.plugins();
  env.plugins = &ctx.plugins();
  env.rdctRun = ReductionRun(ctx, a);
  BatCnvPrm prm(env);
  loaded = LoadBatchSettings(prm, path, ctx.plugins());
  if (!loaded) {
    std::fprintf(stderr, "%s\n\n読込に失敗しました。\n", path.c_str());
    return {};
  }
  if (!a.in.empty()) prm.m_strInFolder = a.in;
  if (!a.out.empty()) prm.m_strOutFolder = a.out;
  prm.m_strDescription = prm.m_pCmd->GetText();
  BatchRunOptions options;
  options.listMode = !list.empty();
  options.protectedFiles = {path};
  if (!list.empty()) options.protectedFiles.push_back(list);
  options.replaceInputs = a.replaceInputs;
  options.jobs = Jobs(a.jobs);
  options.makePlugins = [&ctx] { return ctx.MakePlugins(); };
  options.paletteCounter = &paletteCounter;
  CliBatchObserver observer(ctx, a.paletteOut, a.quiet);
  BatchRunResult result = RunBatchConversion(prm, ctx.plugins(), &observer, options);
  if (a.quiet) std::fprintf(stderr, "%s\n", result.resultText.c_str());
  return result;
}

int StatusOf(const BatchRunResult& r) {
  if (r.aborted) return kExitAborted;
  return r.ok && r.errors == 0 && !r.logFailed ? kExitOk : kExitErrors;
}

// The command type a settings file holds (-1 when it cannot be read).
int StoredType(CliContext& ctx, const CColRdctPrm& current, const std::string& path) {
  // Loading makes the file's reduction settings current: a scratch copy keeps the real ones.
  CColRdctPrm scratch = current;
  CnvCmdEnv env;
  env.app = &ctx.userSettings();
  env.currentRdct = &scratch;
  BatCnvPrm prm(env);
  return LoadBatchSettings(prm, path, ctx.plugins()) ? prm.m_nType : -1;
}

// Building a common palette only makes sense when it is kept somewhere: without --palette-out
// it would be built and thrown away while the run reported success.
bool PaletteOutMissing(CliContext& ctx, const CColRdctPrm& current, const std::vector<std::string>& files,
                       const BatchArgs& a) {
  if (!a.paletteOut.empty()) return false;
  for (const std::string& f : files) {
    if (StoredType(ctx, current, f) != CNVCMD_COL_RDCT_COM_PAL_MAKE) continue;
    std::fprintf(
        stderr, "quovo-cli batch: %s builds a common palette only; --palette-out FILE is needed to keep it\n",
        f.c_str());
    return true;
  }
  return false;
}

}  // namespace

int CmdBatch(CliContext& ctx, const std::vector<std::string>& args) {
  BatchArgs a;
  if (!ParseArgs(args, a)) return kExitUsage;
  g_interrupted = 0;
  struct sigaction sa {
  }, old{};
  sa.sa_handler = OnInterrupt;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, &old);
  // The reduction commands start from the user's current reduction settings.
  CColRdctPrm current;
  current.LoadAppDefault(&ctx.userSettings());
  if (!a.write.empty()) return WriteSettings(ctx, current, a);
  int paletteCounter = 0;
  int status = kExitOk;
  const std::string ext = paths::ExtensionOf(a.file.substr(a.file.find_last_of('/') + 1));
  if (paths::EqualsIgnoreCase(ext, "bcl")) {
    CBatchList list;
    if (!list.Load(a.file)) {
      std::fprintf(stderr, "%s\n\n読込に失敗しました。\n", a.file.c_str());
      status = kExitErrors;
    } else if (list.Count() == 0) {
      std::fprintf(stderr, "%s\n\n一括変換設定ファイルが登録されていません。\n", a.file.c_str());
      status = kExitErrors;
    } else if (PaletteOutMissing(ctx, current, list.Files(), a)) {
      status = kExitUsage;
    }
    const bool runList = status == kExitOk;
    for (int i = 0; runList && status != kExitAborted && i < list.Count(); ++i) {
      const std::string& entry = list.Files()[size_t(i)];
      bool loaded = false;
      const BatchRunResult r = RunOne(ctx, current, entry, a, a.file, paletteCounter, loaded);
      if (!loaded) {
        status = kExitErrors;
        continue;
      }
      std::printf("%s\t%d/%d\n", entry.c_str(), r.errors, r.total);
      const int s = StatusOf(r);
      if (s > status) status = s;
    }
  } else if (PaletteOutMissing(ctx, current, {a.file}, a)) {
    status = kExitUsage;
  } else {
    bool loaded = false;
    const BatchRunResult r = RunOne(ctx, current, a.file, a, "", paletteCounter, loaded);
    status = loaded ? StatusOf(r) : kExitErrors;
  }
  sigaction(SIGINT, &old, nullptr);
  return status;
}
