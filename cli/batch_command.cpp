// quovo-cli batch: runs a batch settings file (".bcs") or a batch list (".bcl") unattended,
// with the log lines on standard error, the log file where the settings say, and Ctrl+C
// stopping after the step that runs (a file being written is never left half-written).
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "batch/bat_cnv_prm.h"
#include "batch/batch_list.h"
#include "batch/batch_log_merge.h"
#include "batch/batch_runner.h"
#include "batch/file_enum.h"
#include "batch/file_size_limit.h"
#include "cli/cli_context.h"
#include "cli/commands.h"
#include "formats/filter_list.h"
#include "model/default_colour.h"
#include "model/img_inf.h"
#include "platform/atomic_file.h"
#include "platform/file_read.h"
#include "platform/paths.h"
#include "reduce/col_rdct_prm.h"
#include "reduce/histogram_file.h"
#include "reduce/palette_refine.h"
#include "reduce/rdct_refine_prm.h"
#include "settings/settings_target.h"

namespace {

// Set only by OnInterrupt and read by CliBatchObserver::AbortRequested while a run is going. Each
// command resets it to 0 first, so a Ctrl+C from an earlier command does not stop this one.
volatile std::sig_atomic_t g_interrupted = 0;

void OnInterrupt(int) { g_interrupted = 1; }

// StatusOf and ExitOf return only 0, 1 or 3. CmdBatch keeps the largest status across list
// entries, so an abort outranks errors and errors outrank success.
constexpr int kExitOk = 0, kExitErrors = 1, kExitUsage = 2, kExitAborted = 3;

// Connects a batch run to the terminal. Log lines go to stderr unless --quiet; warnings are
// printed even with --quiet; the abort request comes from the Ctrl+C flag; a built common palette
// is saved to --palette-out.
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
  // Without --palette-out it only tells where the palette could have gone and returns true, so the
  // run carries on. With a path, a failed save fills `failure` and returns false.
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

// Filled by ParseArgs. The defaults mean "not given": jobs 0 lets Jobs pick from the hardware;
// colours 0 and maxSize -1 leave the settings file's values alone.
struct BatchArgs {
  std::string file, in, out, paletteOut;
  int jobs = 0;
  bool quiet = false;
  // --refine, --no-refine, --refine-iterations N (-1: the desktop program's choice).
  int refineIterations = -1;
  // --quality standard|best (-1: the desktop program's choice).
  int quality = -1;
  // --write: the settings of a new batch settings file.
  std::string write, command, inFormat, outFormat, crs, log;
  int colours = 0;
  long long maxSize = -1;
  bool subfolders = false, errorAbort = false;
  // --replace-inputs: converting in place may replace each input with its own result.
  bool replaceInputs = false;
  // --shard I/N: part I (1..N) of N parts of the input list.
  int shardIndex = 1, shardCount = 1;
  // --common-palette FILE: convert with a palette made by "common-palette".
  std::string commonPalette;
  // --merge-logs OUT LOG...: join part logs.
  std::string mergeLogs;
  // histogram / common-palette: -o FILE, and the histogram files to merge.
  std::string output;
  std::vector<std::string> inputs;
  int paletteColours = 0;
  // --only REL (repeatable): only these files of the list.
  std::vector<std::string> only;
  // --list: print the input list (of part I with --shard) instead of running.
  bool list = false;
};

// "I/N" with 1 <= I <= N <= 65535.
bool ParseShard(const std::string& v, int& index, int& count) {
  // Example: "2/4" gives index 2 and count 4. "5/4", "0/3", "/4" and "2/" are refused.
  const size_t slash = v.find('/');
  if (slash == std::string::npos) return false;
  const std::string i = v.substr(0, slash), n = v.substr(slash + 1);
  char* e1 = nullptr;
  char* e2 = nullptr;
  const long a = std::strtol(i.c_str(), &e1, 10), b = std::strtol(n.c_str(), &e2, 10);
  if (i.empty() || n.empty() || *e1 || *e2 || b < 1 || b > 65535 || a < 1 || a > b) return false;
  index = int(a);
  count = int(b);
  return true;
}

// Each word is either an option, an option that takes the next word through `value`, or a bare
// word. The first bare word is the settings file, unless --merge-logs was already seen; later bare
// words are inputs. So --merge-logs must come before every bare word.
bool ParseArgs(const std::vector<std::string>& args, BatchArgs& a) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& s = args[i];
    // The pre-increment makes the for loop skip the consumed value. Running out of words fails the
    // whole parse.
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
      // 1..64, the same ceiling that Jobs puts on the hardware count.
      if (v.empty() || *end || n < 1 || n > 64) return false;
      a.jobs = int(n);
    } else if (s == "--quiet" || s == "-q") {
      a.quiet = true;
    } else if (s == "--refine") {
      // --refine, --no-refine and --refine-iterations all write refineIterations, so the last of
      // them on the line wins.
      a.refineIterations = kDefaultRefineIterations;
    } else if (s == "--quality") {
      std::string v;
      if (!value(v) || (v != "standard" && v != "best")) return false;
      a.quality = v == "best" ? RDCT_QUALITY_BEST : RDCT_QUALITY_STANDARD;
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
      // Either 2..256 palette colours or exactly kDirectColourCount; anything else, such as 1 or
      // 300, is refused.
      if (v.empty() || *end || ((n < 2 || n > 256) && n != kDirectColourCount)) return false;
      a.colours = int(n);
    } else if (s == "--max-size") {
      std::string v;
      if (!value(v)) return false;
      char* end = nullptr;
      const long long n = std::strtoll(v.c_str(), &end, 10);
      // Bounded by FSzLmCrdOpt::kMaxLimitValue here; WriteSettings later stores it as int32_t.
      if (v.empty() || *end || n < 0 || n > FSzLmCrdOpt::kMaxLimitValue) return false;
      a.maxSize = n;
    } else if (s == "--subfolders") {
      a.subfolders = true;
    } else if (s == "--error-abort") {
      a.errorAbort = true;
    } else if (s == "--replace-inputs") {
      a.replaceInputs = true;
    } else if (s == "--shard") {
      std::string v;
      if (!value(v) || !ParseShard(v, a.shardIndex, a.shardCount)) return false;
    } else if (s == "--list") {
      a.list = true;
    } else if (s == "--only") {
      std::string v;
      if (!value(v) || v.empty()) return false;
      a.only.push_back(v);
    } else if (s == "--common-palette") {
      if (!value(a.commonPalette)) return false;
    } else if (s == "--merge-logs") {
      if (!value(a.mergeLogs)) return false;
    } else if (s == "-o" || s == "--output") {
      if (!value(a.output)) return false;
    } else if (!s.empty() && s[0] == '-') {
      return false;
    } else if (a.file.empty() && a.mergeLogs.empty()) {
      a.file = s;
    } else {
      a.inputs.push_back(s);
    }
  }
  // Mode rules. --write needs --command and no bare words. --merge-logs needs at least one log and
  // no settings file. Every other mode needs the settings file.
  if (!a.write.empty()) return a.file.empty() && a.inputs.empty() && !a.command.empty();
  if (!a.mergeLogs.empty()) return a.file.empty() && !a.inputs.empty();
  return !a.file.empty();
}

// The command type named by a number or by its name in the list of commands.
int CommandType(const std::string& text) {
  // A fully numeric word is taken as a command number and range-checked, so "99" gives -1 even if
  // a name matched. "3x" or "" fall through to the names.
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
  // For loading, an empty extension takes list item 0. For saving it asks for item -1, and the
  // function fails unless GetItem returns an entry.
  const int item = ext.empty() ? (kind == kKindLoad ? 0 : -1) : list.FindByExt(ext, -1);
  const FltrInf* f = list.GetItem(item);
  if (!f) return false;
  id = f->ID;
  name = f->FltrName;
  return true;
}

// Builds a settings file from the command line in a fixed order. It checks the target, resolves
// the command and loads its defaults, then sets folders, flags, formats, reduction and size
// overrides. Only then does it save and echo the command's text.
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
  // The defaults are loaded before the command-line values, so each value below overwrites a
  // default rather than being overwritten by one.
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
  // The palette-making command writes no images, so it needs no saver and --out-format may be left
  // out.
  if (type != CNVCMD_COL_RDCT_COM_PAL_MAKE &&
      !FindFormat(ctx.plugins(), kKindSave, a.outFormat, prm.m_nOutFltrID, prm.m_strOutFltrName)) {
    std::fprintf(stderr, "quovo-cli batch: no saver for '%s' (--out-format EXT)\n", a.outFormat.c_str());
    return kExitUsage;
  }
  // Only reduction commands have these parameters. --settings is loaded first and --colours
  // applied after it, so --colours wins. DeriveGroupLayout then recomputes the groups for the new
  // count.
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
  // Applied only when the command has a size limit and --max-size was given. The limit is in
  // bytes, and PNG is chosen as the measured format when --out-format is png.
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

// Example: 16 hardware threads give 16; an unknown count (0) gives 1; 128 is capped at 64.
int Jobs(int requested) {
  if (requested > 0) return requested;
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : int(n > 64 ? 64 : n);
}

// The run options of the reductions: the refinement asked for or the desktop program's choice;
// the cores the files converted at once leave to each reduction.
RdctRunOptions ReductionRun(CliContext& ctx, const BatchArgs& a) {
  CRdctRefinePrm refine;
  refine.LoadAppDefault(&ctx.userSettings());
  RdctRunOptions run = refine.RunOptions();
  if (a.refineIterations >= 0) run.refineIterations = a.refineIterations;
  if (a.quality >= 0) run.quality = a.quality;
  // Cores per reduction when several files convert at once. Example: 16 cores with --jobs 4 give 4
  // threads each; without --jobs both calls give the same number, so each reduction gets 1.
  run.threads = std::max(1, Jobs(0) / Jobs(a.jobs));
  return run;
}

// Runs one settings file; fills the counts; returns the run's result. `list` is the batch list
// the file came from (empty for a single settings file).
BatchRunResult RunOne(CliContext& ctx, CColRdctPrm& current, const std::string& path, const BatchArgs& a,
                      const std::string& list, int& paletteCounter, bool& loaded,
                      const BatchRunOptions& stage = {}) {
  // Loads one settings file and applies the command-line overrides. For the apply stage it first
  // checks the file against the common palette, then runs the conversion with the observer.
  CnvCmdEnv env;
  env.app = &ctx.userSettings();
  env.currentRdct = &current;
  env.io = &ctx.plugins();
  env.plugins = &ctx.plugins();
  env.rdctRun = ReductionRun(ctx, a);
  BatCnvPrm prm(env);
  // On failure `loaded` is false and an empty result comes back, so callers look at `loaded`
  // before trusting the result.
  loaded = LoadBatchSettings(prm, path, ctx.plugins());
  if (!loaded) {
    std::fprintf(stderr, "%s\n\n読込に失敗しました。\n", path.c_str());
    return {};
  }
  if (!a.in.empty()) prm.m_strInFolder = a.in;
  if (!a.out.empty()) prm.m_strOutFolder = a.out;
  // The description is refreshed from the loaded command, so it matches whatever the file holds.
  prm.m_strDescription = prm.m_pCmd->GetText();
  if (!a.log.empty()) {
    prm.m_bLogOut = 1;
    prm.m_strLogFile = a.log;
  } else if (a.shardCount > 1 && prm.m_bLogOut && !prm.m_strLogFile.empty()) {
    // Every part writes a log of its own beside the whole run's.
    prm.m_strLogFile += "." + std::to_string(a.shardIndex) + "of" + std::to_string(a.shardCount);
  }
  if (stage.palette) {
    const CColRdctPrm* rdct = ColRdctPrmOf(*prm.m_pCmd);
    // The file must reduce onto a common palette with the same colour count as the loaded palette.
    // Otherwise `loaded` is cleared, so CmdBatch exits with errors without running anything.
    if (prm.m_nType != CNVCMD_COL_RDCT_COM_PAL || !rdct || rdct->m_nOutColNum != a.paletteColours) {
      std::fprintf(stderr,
                   "quovo-cli batch: --common-palette %s: %d colours, but %s %s\n", a.commonPalette.c_str(),
                   a.paletteColours, path.c_str(),
                   prm.m_nType != CNVCMD_COL_RDCT_COM_PAL
                       ? "does not reduce onto a common palette"
                       : ("reduces to " + std::to_string(rdct ? rdct->m_nOutColNum : 0) + " colours").c_str());
      loaded = false;
      return {};
    }
  }
  BatchRunOptions options = stage;
  options.listMode = !list.empty();
  // The settings file and, for a list run, the list file are passed on as protected files.
  options.protectedFiles = {path};
  if (!list.empty()) options.protectedFiles.push_back(list);
  options.replaceInputs = a.replaceInputs;
  options.jobs = Jobs(a.jobs);
  // The lambda keeps a reference to ctx; the conversion finishes inside this call, while ctx is
  // still alive.
  options.makePlugins = [&ctx] { return ctx.MakePlugins(); };
  options.paletteCounter = &paletteCounter;
  // The run counts parts from 0, so --shard 2/4 becomes index 1.
  options.shardIndex = a.shardIndex - 1;
  options.shardCount = a.shardCount;
  options.only = a.only;
  CliBatchObserver observer(ctx, a.paletteOut, a.quiet);
  BatchRunResult result = RunBatchConversion(prm, ctx.plugins(), &observer, options);
  // --quiet hides the log lines but still prints the final result text.
  if (a.quiet) std::fprintf(stderr, "%s\n", result.resultText.c_str());
  return result;
}

// An abort comes first. Otherwise success needs the run ok, zero errors and a written log.
// Example: ok with 2 errors gives 1.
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
  // -1 also covers a file that exists but fails to load.
  return LoadBatchSettings(prm, path, ctx.plugins()) ? prm.m_nType : -1;
}

// Building a common palette only makes sense when it is kept somewhere: without --palette-out
// it would be built and thrown away while the run reported success.
bool PaletteOutMissing(CliContext& ctx, const CColRdctPrm& current, const std::vector<std::string>& files,
                       const BatchArgs& a) {
  // With --palette-out set it returns at once. Otherwise it loads each file again and stops at the
  // first one that only builds a common palette, after printing why.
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

// A common palette saved by "common-palette": its first bank, with opaque alpha when the file
// has none.
bool LoadCommonPalette(CliContext& ctx, const std::string& path, BatchCommonPalette& palette, int& colours) {
  CImgInf image;
  if (!LoadImageFile(ctx, path, image)) return false;
  // An image without a palette, or with an empty first bank, is refused with a message.
  if (image.PalNum() < 1 || image.GetColNum(0) < 1) {
    std::fprintf(stderr, "%s\n\n画像ファイル内にはパレットが存在しません。\n", path.c_str());
    return false;
  }
  // At most 256 entries are copied; further colours in the file are dropped.
  colours = std::min(image.GetColNum(0), 256);
  for (int i = 0; i < colours; ++i) {
    RGBA c;
    image.GetPalCol(0, i, c);
    // Forcing opaque alpha here lets CmdCommonPalette compare a reloaded palette with the built
    // one entry by entry.
    if (!image.HasAlpha()) c.a = OpaqueAlpha();
    palette.entries[i] = c;
  }
  palette.alphaSeen = image.HasAlpha();
  return true;
}

// Like StatusOf, but for a merged log, which has no log-write failure to count.
int ExitOf(bool ok, bool aborted, int errors) {
  if (aborted) return kExitAborted;
  return ok && errors == 0 ? kExitOk : kExitErrors;
}

// batch --merge-logs OUT LOG...: the log of the whole run from the logs of its parts.
int MergeLogs(const BatchArgs& a) {
  std::vector<std::string> logs;
  for (const std::string& path : a.inputs) {
    // Each log is compared with the output before it is read, so no read happens when the output
    // would overwrite a log.
    if (paths::SameFile(path, a.mergeLogs)) {
      std::fprintf(stderr, "quovo-cli batch: --merge-logs %s would replace one of the logs it joins\n",
                   a.mergeLogs.c_str());
      return kStatusUsageReported;
    }
    std::string bytes;
    // Each log may be at most 2^32 bytes (4 GiB).
    if (ReadWholeFile(path, uint64_t(1) << 32, bytes) != FileReadResult::Ok) {
      std::fprintf(stderr, "%s\n\n読込に失敗しました。\n", path.c_str());
      return kExitErrors;
    }
    logs.push_back(std::move(bytes));
  }
  const BatchLogMerge m = MergeBatchLogs(logs, a.inputs);
  if (!m.ok) {
    std::fprintf(stderr, "quovo-cli batch: %s\n", m.failure.c_str());
    return kExitErrors;
  }
  // Logs after the part that ended the run are only warned about; the merged log is still written.
  if (m.partsLeftOut > 0)
    std::fprintf(stderr, "quovo-cli batch: a part ended the run; the %d log(s) after it are left out\n",
                 m.partsLeftOut);
  // Writing happens only after every log was read and merged, so a read or merge failure leaves
  // OUT untouched.
  if (!WriteFileAtomic(a.mergeLogs, m.bytes.data(), m.bytes.size())) {
    std::fprintf(stderr, "%s\n\n保存に失敗しました。\n", a.mergeLogs.c_str());
    return kExitErrors;
  }
  std::fprintf(stderr, "%s\n", BatchResultText(m.runOk, m.aborted, m.errors).c_str());
  return ExitOf(m.runOk, m.aborted, m.errors);
}

// batch FILE.bcs --list [--shard I/N]: the input files in list order, one a line.
int ListInputs(CliContext& ctx, CColRdctPrm& current, const BatchArgs& a) {
  // Scratch copy, as in StoredType, so that loading does not change the caller's reduction
  // settings.
  CColRdctPrm scratch = current;
  CnvCmdEnv env;
  env.app = &ctx.userSettings();
  env.currentRdct = &scratch;
  BatCnvPrm prm(env);
  if (!LoadBatchSettings(prm, a.file, ctx.plugins())) {
    std::fprintf(stderr, "%s\n\n読込に失敗しました。\n", a.file.c_str());
    return kExitErrors;
  }
  if (!a.in.empty()) prm.m_strInFolder = a.in;
  std::vector<std::string> files;
  // An empty input folder, from the file and --in alike, counts as missing.
  if (prm.m_strInFolder.empty() ||
      !EnumerateInputFiles(prm.m_strInFolder, prm.m_strInPatterns, prm.m_bInSubFolder != 0, files)) {
    std::fprintf(stderr, "quovo-cli batch: 読込元フォルダが見つかりません \"%s\"\n", prm.m_strInFolder.c_str());
    return kExitErrors;
  }
  size_t first = 0, last = 0;
  // ShardRange gives the half-open index range [first, last) of the 0-based part, in enumeration
  // order.
  ShardRange(files.size(), a.shardIndex - 1, a.shardCount, first, last);
  for (size_t i = first; i < last; ++i) std::printf("%s\n", files[i].c_str());
  return kExitOk;
}

// Installs the Ctrl+C handler for one command and puts the previous one back.
class InterruptScope {
 public:
  // The flag is reset before the handler goes in, and the previous action is saved in m_old for
  // the destructor to restore. The value-initialised sigaction leaves sa_flags at 0.
  InterruptScope() {
    g_interrupted = 0;
    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, &m_old);
  }
  ~InterruptScope() { sigaction(SIGINT, &m_old, nullptr); }

 private:
  struct sigaction m_old {};
};

}  // namespace

// quovo-cli histogram FILE.bcs -o OUT [--shard I/N]: the first pass of a common palette over
// (a part of) the batch's files, kept in a histogram file.
int CmdHistogram(CliContext& ctx, const std::vector<std::string>& args) {
  // Needs -o and refuses extra bare words, --merge-logs, --common-palette and --write.
  BatchArgs a;
  if (!ParseArgs(args, a) || !a.inputs.empty() || a.output.empty() || !a.mergeLogs.empty() ||
      !a.commonPalette.empty() || !a.write.empty())
    return kExitUsage;
  // A histogram file is written only where none is or over another histogram file.
  if (FILE* f = std::fopen(a.output.c_str(), "rb")) {
    // The first eight bytes must equal the magic, its explicit trailing zero included. A shorter
    // file also counts as foreign. A file that cannot be opened is written freely.
    char head[8] = {};
    const size_t got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    if (got != sizeof head || std::memcmp(head, "QVXHIST\0", sizeof head) != 0) {
      std::fprintf(stderr, "quovo-cli histogram: -o %s is not a histogram file; it is not replaced\n",
                   a.output.c_str());
      return kStatusUsageReported;
    }
  }
  InterruptScope interrupt;
  CColRdctPrm current;
  current.LoadAppDefault(&ctx.userSettings());
  CommonHistograms hist;
  BatchRunOptions stage;
  stage.stage = BatchStage::kHistograms;
  stage.histograms = &hist;
  int counter = 0;
  bool loaded = false;
  // The histogram stage fills `hist` through stage.histograms; the file is written only when the
  // run succeeded.
  const BatchRunResult r = RunOne(ctx, current, a.file, a, "", counter, loaded, stage);
  if (!loaded) return kExitErrors;
  if (!r.ok) return StatusOf(r);
  const HistFileResult w = WriteHistogramFile(a.output, hist);
  if (w != HistFileResult::Ok) {
    std::fprintf(stderr, "quovo-cli histogram: %s\n", HistFileResultText(w, a.output).c_str());
    return kExitErrors;
  }
  return StatusOf(r);
}

// quovo-cli common-palette FILE.bcs HIST... -o PALETTE: the histogram files merged and the
// common palette built from them, saved as a palette file.
int CmdCommonPalette(CliContext& ctx, const std::vector<std::string>& args) {
  BatchArgs a;
  // --shard is refused: this step merges the histograms of all parts at once.
  if (!ParseArgs(args, a) || a.inputs.empty() || a.output.empty() || !a.mergeLogs.empty() ||
      !a.commonPalette.empty() || !a.write.empty() || a.shardCount != 1)
    return kExitUsage;
  for (const std::string& in : a.inputs) {
    // The output must differ from every histogram file and from the settings file. Both are
    // checked inside the loop, which runs at least once because inputs is not empty.
    if (paths::SameFile(in, a.output) || paths::SameFile(a.file, a.output)) {
      std::fprintf(stderr, "quovo-cli common-palette: -o %s would replace one of its inputs\n", a.output.c_str());
      return kStatusUsageReported;
    }
  }
  InterruptScope interrupt;
  CommonHistograms merged;
  for (size_t i = 0; i < a.inputs.size(); ++i) {
    CommonHistograms part;
    const HistFileResult rc = ReadHistogramFile(a.inputs[i], part);
    if (rc != HistFileResult::Ok) {
      std::fprintf(stderr, "quovo-cli common-palette: %s\n", HistFileResultText(rc, a.inputs[i]).c_str());
      return kExitErrors;
    }
    // The first part is moved in as the base. Every later one must merge into it, or the command
    // stops at that file.
    if (i == 0) {
      merged = std::move(part);
    } else if (!MergeCommonHistograms(merged, part)) {
      std::fprintf(stderr,
                   "quovo-cli common-palette: ヒストグラムファイルの減色設定がほかのファイルと違うか、重みが大きすぎます "
                   "\"%s\"\n",
                   a.inputs[i].c_str());
      return kExitErrors;
    }
  }
  CColRdctPrm current;
  current.LoadAppDefault(&ctx.userSettings());
  BatchRunOptions stage;
  stage.stage = BatchStage::kPalette;
  stage.histograms = &merged;
  int counter = 0;
  bool loaded = false;
  const BatchRunResult r = RunOne(ctx, current, a.file, a, "", counter, loaded, stage);
  if (!loaded) return kExitErrors;
  // Without a built palette nothing is saved, and the run's own status is returned.
  if (!r.ok || !r.hasCommonPalette) return StatusOf(r);
  CImgInf palette;
  // A one-bank palette image of exactly commonColours entries, with alpha flagged only when the
  // run saw alpha.
  if (palette.SetPalNum(1) < 0 || !palette.Pal(0) || palette.Pal(0)->Create(r.commonColours) == 0) {
    std::fprintf(stderr, "quovo-cli common-palette: out of memory\n");
    return kExitErrors;
  }
  for (int i = 0; i < r.commonColours; ++i) palette.Pal(0)->m_pCol[i] = r.commonPalette[i];
  palette.SetAlphaFlag(r.alphaSeen);
  if (!SaveImageFile(ctx, a.output, palette)) return kExitErrors;
  // The apply step reads the palette back: a format that does not keep it exactly (alpha,
  // colour count) would convert the files with another palette.
  BatchCommonPalette back;
  int colours = 0;
  bool same = LoadCommonPalette(ctx, a.output, back, colours) && colours == r.commonColours &&
              back.alphaSeen == r.alphaSeen;
  // Each built entry gets the same opaque-alpha substitution that LoadCommonPalette makes, then
  // the whole RGBA is compared bytewise with the reloaded entry.
  for (int i = 0; same && i < colours; ++i) {
    RGBA c = r.commonPalette[i];
    if (!r.alphaSeen) c.a = OpaqueAlpha();
    same = std::memcmp(&c, &back.entries[i], sizeof c) == 0;
  }
  if (!same) {
    std::fprintf(stderr,
                 "quovo-cli common-palette: %s does not keep the palette exactly (alpha or colour count); "
                 "save it as .qvf\n",
                 a.output.c_str());
    return kExitErrors;
  }
  return StatusOf(r);
}

// Dispatch order: --write, then --merge-logs, then refusal of stray bare words or -o, then the
// .bcl restrictions, --list, and the apply stage with --common-palette. Last comes a whole list or
// a single settings file.
int CmdBatch(CliContext& ctx, const std::vector<std::string>& args) {
  BatchArgs a;
  if (!ParseArgs(args, a)) return kExitUsage;
  // Reset before the handler is installed, so an earlier Ctrl+C does not count against this run.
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
  if (!a.mergeLogs.empty()) return MergeLogs(a);
  if (!a.inputs.empty() || !a.output.empty()) return kExitUsage;
  int paletteCounter = 0;
  // The extension is taken after the last '/'. With no slash, npos + 1 wraps to 0 and the whole
  // name is used.
  const bool bcl = paths::EqualsIgnoreCase(paths::ExtensionOf(a.file.substr(a.file.find_last_of('/') + 1)), "bcl");
  if (bcl && (a.shardCount > 1 || !a.commonPalette.empty() || !a.only.empty())) {
    std::fprintf(stderr,
                 "quovo-cli batch: --shard, --only and --common-palette run one batch settings file (.bcs)\n");
    return kStatusUsageReported;
  }
  if (a.list) {
    // The handler is restored first, since listing converts nothing.
    sigaction(SIGINT, &old, nullptr);
    return ListInputs(ctx, current, a);
  }
  if (!a.commonPalette.empty()) {
    BatchCommonPalette palette;
    // The loader also sets a.paletteColours, which RunOne compares with the settings file's colour
    // count.
    if (!LoadCommonPalette(ctx, a.commonPalette, palette, a.paletteColours)) return kExitErrors;
    BatchRunOptions stage;
    stage.stage = BatchStage::kApply;
    stage.palette = &palette;
    bool loaded = false;
    const BatchRunResult r = RunOne(ctx, current, a.file, a, "", paletteCounter, loaded, stage);
    sigaction(SIGINT, &old, nullptr);
    return loaded ? StatusOf(r) : kExitErrors;
  }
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
    // The list runs only if it loaded, is not empty and passes the --palette-out check. The loop
    // also ends after an aborted entry.
    const bool runList = status == kExitOk;
    for (int i = 0; runList && status != kExitAborted && i < list.Count(); ++i) {
      const std::string& entry = list.Files()[size_t(i)];
      bool loaded = false;
      const BatchRunResult r = RunOne(ctx, current, entry, a, a.file, paletteCounter, loaded);
      // An unreadable entry marks the run as failed but does not stop the remaining entries.
      if (!loaded) {
        status = kExitErrors;
        continue;
      }
      // One stdout line per entry: the path, a tab, then errors/total, such as "a.bcs\t2/10".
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
  // Restores the handler that was in place before this command.
  sigaction(SIGINT, &old, nullptr);
  return status;
}
