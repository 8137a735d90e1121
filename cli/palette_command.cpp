// quovo-cli palette: the palette menu's edits on one file, in the order given, on a document
// with its history and a palette panel as the desktop program has them; the result is saved
// only when every edit succeeded. Also the listing of a file's banks.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/image_listing.h"
#include "cli/palette_edits.h"
#include "cli/save_options.h"
#include "document/quovo_doc_mng.h"
#include "editing/bank_edit.h"
#include "editing/pal_panel.h"
#include "formats/host_result.h"
#include "model/img_inf.h"
#include "platform/paths.h"

namespace {

int UsageError(const std::string& text) {
  std::fprintf(stderr, "quovo-cli palette: %s\n", text.c_str());
  return kStatusUsageReported;
}

bool IsHelp(const std::string& s) { return s == "--help" || s == "-h"; }

// The command line: the files, the list switches and the edits with their option words.
struct PaletteArgs {
  std::vector<std::string> files;
  bool list = false, json = false;
  std::vector<PalEdit> edits;
};

int ReadArgs(const std::vector<std::string>& args, PaletteArgs& a) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& s = args[i];
    const bool option = s.size() > 2 && s[0] == '-' && s[1] == '-';
    if (a.edits.empty() && option) {
      if (s == "--list")
        a.list = true;
      else if (s == "--json")
        a.json = true;
      else
        return UsageError("unknown option '" + s + "' (edit options follow the edit's name)");
      continue;
    }
    if (a.edits.empty() && a.files.size() < (a.list ? 1u : 2u)) {
      a.files.push_back(s);
      continue;
    }
    if (!option) {
      const PalEditInfo* info = FindPalEdit(s);
      if (!info) return UsageError("unknown edit '" + s + "' ('quovo-cli palette --help' lists them)");
      a.edits.emplace_back();
      a.edits.back().info = info;
      continue;
    }
    PalEdit& e = a.edits.back();
    const size_t eq = s.find('=');
    const std::string name = s.substr(0, eq);
    const std::string list = std::string(" ") + e.info->options + " ";
    const bool valued = list.find(" " + name + "= ") != std::string::npos ||
                        list.find(" " + name + "+ ") != std::string::npos;
    const bool flag = list.find(" " + name + " ") != std::string::npos;
    if (!valued && !flag) return UsageError(std::string(e.info->name) + ": unknown option '" + name + "'");
    if (flag) {
      if (eq != std::string::npos)
        return UsageError(std::string(e.info->name) + ": " + name + " takes no value");
      e.opts.emplace_back(name, "");
    } else if (eq != std::string::npos) {
      e.opts.emplace_back(name, s.substr(eq + 1));
    } else if (i + 1 < args.size()) {
      e.opts.emplace_back(name, args[++i]);
    } else {
      return UsageError(std::string(e.info->name) + ": " + name + " needs a value");
    }
  }
  return 0;
}

int List(CliContext& ctx, const PaletteArgs& a) {
  if (a.files.size() != 1) return UsageError("--list takes one file: quovo-cli palette IN --list [--json]");
  CImgInf image;
  if (!LoadImageFile(ctx, a.files[0], image)) return 1;
  PrintPaletteList(stdout, a.files[0], image, a.json);
  return 0;
}

}  // namespace

int CmdPalette(CliContext& ctx, const std::vector<std::string>& given) {
  // Help: "palette --help", "palette EDIT --help" (also after the files).
  for (size_t i = 0; i < given.size(); ++i) {
    if (!IsHelp(given[i])) continue;
    for (size_t j = i; j-- > 0;)
      if (const PalEditInfo* info = FindPalEdit(given[j])) {
        std::fputs(info->help, stdout);
        return 0;
      }
    std::fputs(PaletteCommandUsage(), stdout);
    return 0;
  }
  std::vector<std::string> args = given;
  SaveOptions saveOptions;
  if (!TakeSaveOptions(args, saveOptions)) return kStatusUsageReported;
  PaletteArgs a;
  if (const int rc = ReadArgs(args, a)) return rc;
  if (a.list) {
    if (!a.edits.empty() || !saveOptions.assignments.empty() || !saveOptions.fromFile.empty() ||
        saveOptions.strict)
      return UsageError("--list takes no edits and no save options");
    return List(ctx, a);
  }
  if (a.json) return UsageError("--json goes with --list");
  if (a.files.size() < 2) return UsageError("IN and OUT are needed: quovo-cli palette IN OUT EDIT [EDIT...]");
  if (a.edits.empty()) {
    if (FindPalEdit(a.files[1]))
      return UsageError("no edit given: '" + a.files[1] + "' was taken as OUT (IN and OUT come first)");
    return UsageError("no edit given ('quovo-cli palette --help' lists them)");
  }
  const std::string& in = a.files[0];
  const std::string& out = a.files[1];
  for (PalEdit& e : a.edits) {
    std::string error;
    if (!ReadPalEdit(e, error)) return UsageError(error);
  }
  // Every file the run writes is named once: a bank file must not be overwritten by OUT or by
  // another bank file of the same run.
  std::vector<std::string> written{out};
  for (const PalEdit& e : a.edits) {
    if (std::string(e.info->name) != "bank-save") continue;
    for (const std::string& w : written)
      if (paths::SameFile(w, e.file))
        return UsageError("bank-save --file '" + e.file + "' is also written as '" + w + "'");
    written.push_back(e.file);
  }
  if (!CheckSaveOptions(ctx, out, saveOptions)) return kStatusUsageReported;

  CQuovoDocMng docs(ctx.plugins(), ctx.messages());
  CQuovoDoc& doc = *docs.AddDocument();
  if (!LoadImageFile(ctx, in, doc.m_imgInf)) return 1;
  CPalPanelModel panel;
  panel.Attach(&doc, 0);
  if (!panel.HasPalette()) {
    std::fprintf(stderr,
                 "%s\n\nthe image has no palette: palette edits need a palette image or a palette file\n",
                 in.c_str());
    return 1;
  }
  std::vector<PendingBankSave> bankSaves;
  PalEditEnv env{ctx, doc, panel, bankSaves};
  for (const PalEdit& e : a.edits) {
    const int rc = RunPalEdit(e, env);
    if (rc == PALEDIT_DONE) continue;
    std::fprintf(stderr, "%s: not written (the edit '%s' failed)\n", out.c_str(), e.info->name);
    return rc == PALEDIT_USAGE ? kStatusUsageReported : 1;
  }
  if (!SaveImageFile(ctx, out, doc.m_imgInf, saveOptions)) return 1;
  // The bank files, each with the banks as they were at its edit, through the same command as
  // the palette menu's.
  int status = 0;
  for (PendingBankSave& s : bankSaves) {
    CQuovoDoc& holder = *docs.AddDocument();
    holder.m_imgInf = std::move(s.content);
    CPalPanelModel bankPanel;
    bankPanel.Attach(&holder, s.bank);
    if (BankSave(bankPanel, ctx.plugins(), s.path, s.all, s.saver) != PIRC_OK) status = 1;
    bankPanel.Detach();
  }
  panel.Detach();
  return status;
}
