// quovo-cli batch: runs a batch settings file (".bcs") or a batch list (".bcl") unattended,
// with the log lines on standard error, the log file where the settings say, and Ctrl+C
// stopping after the step that runs (a file being written is never left half-written).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "batch/bat_cnv_prm.h"
#include "batch/batch_list.h"
#include "batch/batch_runner.h"
#include "cli/cli_context.h"
#include "cli/commands.h"
#include "model/img_inf.h"
#include "platform/paths.h"
#include "reduce/col_rdct_prm.h"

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
    } else if (!s.empty() && s[0] == '-') {
      return false;
    } else if (a.file.empty()) {
      a.file = s;
    } else {
      return false;
    }
  }
  return !a.file.empty();
}

int Jobs(int requested) {
  if (requested > 0) return requested;
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : int(n > 64 ? 64 : n);
}

// Runs one settings file; fills the counts; returns the run's result.
BatchRunResult RunOne(CliContext& ctx, CColRdctPrm& current, const std::string& path, const BatchArgs& a,
                      bool listMode, int& paletteCounter, bool& loaded) {
  CnvCmdEnv env;
  env.app = &ctx.userSettings();
  env.currentRdct = &current;
  env.io = &ctx.plugins();
  env.plugins = &ctx.plugins();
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
  options.listMode = listMode;
  options.jobs = Jobs(a.jobs);
  options.makePlugins = [&ctx] { return ctx.MakePlugins(); };
  options.paletteCounter = &paletteCounter;
  CliBatchObserver observer(ctx, a.paletteOut, a.quiet);
  BatchRunResult result = RunBatchConversion(prm, ctx.plugins(), &observer, options);
  std::fprintf(stderr, "%s\n", result.resultText.c_str());
  return result;
}

int StatusOf(const BatchRunResult& r) {
  if (r.aborted) return kExitAborted;
  return r.ok && r.errors == 0 ? kExitOk : kExitErrors;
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
  int paletteCounter = 0;
  int status = kExitOk;
  const std::string ext = paths::ExtensionOf(a.file.substr(a.file.find_last_of('/') + 1));
  if (paths::EqualsIgnoreCase(ext, "bcl")) {
    CBatchList list;
    if (!list.Load(a.file)) {
      std::fprintf(stderr, "%s\n\n読込に失敗しました。\n", a.file.c_str());
      status = kExitErrors;
    }
    for (int i = 0; status != kExitAborted && i < list.Count(); ++i) {
      const std::string& entry = list.Files()[size_t(i)];
      bool loaded = false;
      const BatchRunResult r = RunOne(ctx, current, entry, a, true, paletteCounter, loaded);
      if (!loaded) {
        status = kExitErrors;
        continue;
      }
      std::printf("%s\t%d/%d\n", entry.c_str(), r.errors, r.total);
      const int s = StatusOf(r);
      if (s > status) status = s;
    }
  } else {
    bool loaded = false;
    const BatchRunResult r = RunOne(ctx, current, a.file, a, false, paletteCounter, loaded);
    status = loaded ? StatusOf(r) : kExitErrors;
  }
  sigaction(SIGINT, &old, nullptr);
  return status;
}
