// quovo-cli reduce: colour reduction of one file with the engine, as the GUI's reduction does,
// with the defaults, a ".crs" file or the current settings, changed by the options
// (cli/reduce_options.cpp); it can also save and describe the settings without reducing.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "batch/file_size_limit.h"
#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/reduce_options.h"
#include "cli/save_options.h"
#include "model/img_inf.h"
#include "platform/paths.h"
#include "reduce/col_rdct_engine.h"
#include "reduce/col_rdct_prm.h"
#include "settings/settings_target.h"

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

void OnInterrupt(int) { g_interrupted = 1; }

// The description with the line ends of this platform.
std::string TerminalText(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != '\r') out += c;
  return out;
}

}  // namespace

// The size-limited reduction: the most colours whose result, saved as OUT's format (GIF or
// PNG), fits in `limit` bytes.
static int ReduceToSize(CliContext& ctx, const CColRdctPrm& prm, const CImgInf& image, int bank,
                        const std::string& in, const std::string& out, long long limit,
                        const SaveOptions& saveOptions, const RdctRunOptions& run) {
  FSzLmCrdOpt opt;
  const std::string ext = paths::ExtensionOf(out.substr(out.find_last_of('/') + 1));
  if (paths::EqualsIgnoreCase(ext, "png"))
    opt.m_nFileFormat = FSzLmCrdOpt::kPng;
  else if (!paths::EqualsIgnoreCase(ext, "gif")) {
    std::fprintf(stderr,
                 "quovo-cli reduce: --max-size measures GIF or PNG files; OUT must end in .gif or .png\n");
    return 2;
  }
  if (prm.IsDirectColour()) {
    std::fprintf(stderr, "%s\n", DirectColourRefusal("ファイルサイズ制限減色").c_str());
    return 2;
  }
  opt.m_nLimVal = int32_t(limit);
  opt.m_nRadix = FSzLmCrdOpt::kBytes;
  g_interrupted = 0;
  auto old = std::signal(SIGINT, OnInterrupt);
  TerminalProgress bar;
  bar.Begin("ファイルサイズ制限減色");
  const FileSizeSearch found = SearchFileSizeLimit(
      opt, prm, image, 0, bank, ctx.plugins(), &ctx.plugins(),
      [&](int p) {
        bar.SetPercent(p);
        return g_interrupted ? 1 : 0;
      },
      run);
  bar.End();
  std::signal(SIGINT, old);
  if (found.outcome != FSZ_OK) {
    std::fprintf(stderr, "%s\n\n%s\n", in.c_str(), found.text.c_str());
    return 1;
  }
  std::fprintf(stderr, "    %d色に減色しました (%llu bytes)\n", found.colours,
               (unsigned long long)found.size);
  return SaveImageFile(ctx, out, *found.image, saveOptions) ? 0 : 1;
}

int CmdReduce(CliContext& ctx, const std::vector<std::string>& given) {
  std::vector<std::string> args = given;
  SaveOptions saveOptions;
  if (!TakeSaveOptions(args, saveOptions)) return 2;
  ReduceRequest req;
  if (const int rc = ParseReduceArgs(ctx, args, req); rc != 0) return rc;
  if (req.help) {
    std::fputs(ReduceHelpText().c_str(), stdout);
    return 0;
  }
  req.prm.Validate();
  // Values the options set run as a settings file keeps them, so that a saved file reproduces
  // the run; settings read and left unchanged run as they were read.
  const CColRdctPrm prm = (req.edited || !req.saveSettings.empty()) ? AsStoredSettings(req.prm) : req.prm;
  // The settings file is written only over a settings file of its kind, and only once the
  // command's input was read: a name given by mistake never costs the user a file.
  if (!req.saveSettings.empty()) {
    const SettingsTarget target = CheckSettingsTarget(req.saveSettings, kCrsFmtType);
    if (!SettingsTargetWritable(target)) {
      std::fprintf(stderr, "quovo-cli reduce: --save-settings %s: %s\n", req.saveSettings.c_str(),
                   SettingsTargetText(target).c_str());
      return 2;
    }
  }
  auto saveSettings = [&] {
    if (req.saveSettings.empty() || prm.SaveCrs(req.saveSettings)) return true;
    std::fprintf(stderr, "%s\n\n保存に失敗しました。\n", req.saveSettings.c_str());
    return false;
  };
  if (req.describe) {
    if (!saveSettings()) return 1;
    std::fputs(TerminalText(prm.GetText()).c_str(), stdout);
    return 0;
  }
  if (req.files.empty()) return saveSettings() ? 0 : 1;
  const std::string& in = req.files[0];
  const std::string& out = req.files[1];
  if (!CheckSaveOptions(ctx, out, saveOptions)) return kStatusUsageReported;

  CImgInf image;
  if (!LoadImageFile(ctx, in, image)) return 1;
  if (!saveSettings()) return 1;
  const int bank = req.bank < 0 ? 0 : req.bank;
  if (bank > 0 && bank >= image.PalNum()) {
    std::fprintf(stderr, "quovo-cli reduce: --bank %d: %s has %d palette bank%s\n", bank, in.c_str(),
                 image.PalNum(), image.PalNum() == 1 ? "" : "s");
    return 2;
  }

  RdctRunOptions run;
  run.refineIterations = req.refineIterations;
  run.quality = req.quality;
  run.threads = req.threads;
  if (req.maxSize >= 0) return ReduceToSize(ctx, prm, image, bank, in, out, req.maxSize, saveOptions, run);

  CColRdctEngine engine(&ctx.plugins());
  engine.InitForImage(prm, &image, bank);
  engine.SetRunOptions(run);
  g_interrupted = 0;
  auto old = std::signal(SIGINT, OnInterrupt);
  TerminalProgress bar;
  bar.Begin("");
  const bool started = engine.Start();
  int lastStage = -1;
  while (started && !engine.IsFinished()) {
    if (g_interrupted) engine.RequestCancel();
    int value, stage;
    if (engine.ReadProgress(value, stage) && bar.enabled()) {
      if (stage != lastStage) {
        bar.End();
        bar.Begin(CColRdctEngine::StageText(stage));
        lastStage = stage;
      }
      bar.SetPercent(value);
    }
    engine.WaitFor(std::chrono::milliseconds(20));
  }
  engine.Wait();
  bar.End();
  std::signal(SIGINT, old);
  auto result = engine.TakeResult();
  if (!result) {
    std::fprintf(stderr, "%s\n\n%s\n", in.c_str(), engine.ErrorText().c_str());
    return 1;
  }
  return SaveImageFile(ctx, out, *result, saveOptions) ? 0 : 1;
}
