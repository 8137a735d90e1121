// AppContext: what lives as long as the program and is handed to whatever needs it: the
// per-user store, the environment options, the current colour-reduction settings, the plug-in
// manager, the view background, the message box and the document manager. Nothing reaches it
// globally; tests build their own with a store file in a temporary folder.
#pragma once

#include <memory>
#include <string>

#include "app/reduce/reduce_ui_memory.h"
#include "batch/cnv_cmd.h"
#include "document/quovo_doc_mng.h"
#include "formats/builtin_dialogs.h"
#include "formats/builtin_plugin.h"
#include "formats/plugin_manager.h"
#include "model/img_inf.h"
#include "reduce/col_rdct_prm.h"
#include "settings/app_profile.h"
#include "settings/env_options.h"
#include "settings/profile.h"
#include "shell/recent_files.h"
#include "shell/tool_state.h"

class IMessageBox;
class IAppDialogs;
struct ImageOpMemory;

struct AppPaths {
  std::string store;         // the per-user settings file ("" keeps the settings in memory)
  std::string pluginFolder;  // where Qvp modules are looked for
  std::string helpFile;      // the start page of the manual
};

// The default paths: the user's store, the modules' folder (paths::PluginFolder) and the help
// file in the installed documentation folder (or beside the program).
AppPaths DefaultAppPaths();

class AppContext {
 public:
  AppContext(AppPaths paths, IMessageBox& messages, IAppDialogs* dialogs);
  ~AppContext();
  AppContext(const AppContext&) = delete;
  AppContext& operator=(const AppContext&) = delete;

  // Reads the per-user store (before anything reads a setting).
  void LoadStore();
  // Tells the user, once, that the store file exists but could not be read (it is then kept
  // as it is and never written over).
  void ReportUnreadStore();
  // Start-up: loads the environment options, builds the plug-in list, builds the view
  // background and loads the current reduction settings, in that order.
  void Start();
  // Exit: writes the options and the reduction settings back, flushes the store and unloads
  // the plug-in modules. Safe to call twice.
  void Exit();

  // Rebuilds the shared view background from the options; on a failed background image the
  // message is shown and the background type falls back to a single colour. A picture is read
  // on the document manager's file runner; the views keep the old background until it is in.
  void RebuildBackground();
  // The options after the sheet's OK: returns the change flags and applies them to the
  // background (the caller redraws the views).
  uint32_t ApplyOptions(const CEnvOpt& edited);

  const AppPaths& Paths() const { return m_paths; }
  // The folder holding the per-user store file ("" when the settings live in memory).
  std::string StoreFolder() const;
  // The folder a file dialog for a file of `kind` starts in (`proposed`: a file or name the
  // command proposes), the kind's home folder made when it is missing; and, after the user
  // confirmed such a dialog, remembering the folder of the chosen file.
  std::string FileDialogFolder(FileKind kind, const std::string& proposed = {});
  void RememberFileDialogFolder(FileKind kind, const std::string& chosen);
  CAppProfile& Store() { return m_store; }
  CProfile& Profile() { return m_profile; }
  CEnvOpt& Options() { return m_options; }
  CColRdctPrm& Reduction() { return m_reduction; }
  // The tool window's tool, channels and pen.
  ToolState& Tools() { return m_tools; }
  // What the reduction dialogs remember during the run.
  ReduceUiMemory& ReduceUi() { return m_reduceUi; }
  CPluginMng& Plugins() { return *m_plugins; }
  CQuovoDocMng& Docs() { return *m_docs; }
  IMessageBox& Messages() { return m_messages; }
  IAppDialogs* Dialogs() { return m_dialogs; }
  // The shared view background: one level, 1 x 1, a tile pair or a loaded picture.
  const CImgInf& Background() const { return m_background; }
  void SetBuiltinDialogs(const BuiltinDialogs* dialogs) { m_host.dialogs = dialogs; }
  // The image menu's choices kept for the program run.
  ImageOpMemory& ImageOps();
  // Batch conversion: the common-palette windows made so far (their titles count on), and
  // whether a batch dialog is open (a batch is never started inside another).
  int& CommonPaletteCount() { return m_nCommonPalettes; }
  bool& BatchActive() { return m_bBatchActive; }
  // The run options of the program's reductions: the user's palette refinement choice.
  RdctRunOptions ReductionRun();
  // What a batch command reaches of the program: the store, the current reduction settings,
  // the plug-ins, the pen and the reductions' run options.
  CnvCmdEnv BatchCommandEnv();

 private:
  AppPaths m_paths;
  IMessageBox& m_messages;
  IAppDialogs* m_dialogs;
  CAppProfile m_store;
  CProfile m_profile;
  CEnvOpt m_options;
  CColRdctPrm m_reduction;
  ToolState m_tools;
  ReduceUiMemory m_reduceUi;
  BuiltinHost m_host;
  std::unique_ptr<CPluginMng> m_plugins;
  std::unique_ptr<CQuovoDocMng> m_docs;
  CImgInf m_background;
  bool m_started = false;
  bool m_storeLoaded = false;
  bool m_storeReported = false;
  std::unique_ptr<ImageOpMemory> m_imageOps;
  int m_nCommonPalettes = 0;
  bool m_bBatchActive = false;
};
