// The application context: start-up and exit of the long-lived objects, the view background.
#include "app/frame/app_context.h"

#include <unistd.h>

#include <algorithm>

#include "app/frame/app_dialogs.h"
#include "app/imageops/image_op_memory.h"
#include "formats/builtin_table.h"
#include "formats/host_result.h"
#include "model/default_colour.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/user_store.h"
#include "reduce/rdct_refine_prm.h"

namespace {

// The low byte is red, then green, then blue, so 0x0000FF gives red 255. The alpha is always 255.
RGBA ColourOf(uint32_t c) { return RGBA{uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), 255}; }

// An empty path counts as missing; otherwise the file must be readable, not merely present.
bool FileExists(const std::string& path) { return !path.empty() && access(path.c_str(), R_OK) == 0; }

}  // namespace

// The installed manual is used only when the build-tree one is unreadable and the installed one is
// readable. If neither is readable, the build-tree path is kept.
AppPaths DefaultAppPaths() {
  AppPaths p;
  const std::string exeDir = paths::ExecutableDir();
  p.store = UserStorePath();
  p.pluginFolder = paths::PluginFolder(exeDir);
  // Beside the program in the build tree; in share/doc/quovex when installed.
  p.helpFile = paths::Join(exeDir, "manual/index.html");
  const std::string installed = paths::Join(exeDir, "../share/doc/quovex/manual/index.html");
  if (!FileExists(p.helpFile) && FileExists(installed)) p.helpFile = installed;
  return p;
}

// `m_store` is built from `m_paths.store` and `m_profile` from `&m_store`, which relies on the
// declaration order `m_paths`, `m_store`, `m_profile`. The document manager takes the plug-in
// manager by reference, so the plug-in manager is made first.
AppContext::AppContext(AppPaths paths, IMessageBox& messages, IAppDialogs* dialogs)
    : m_paths(std::move(paths)),
      m_messages(messages),
      m_dialogs(dialogs),
      m_store(m_paths.store),
      m_profile(&m_store) {
  m_host.profile = &m_profile;
  m_plugins = std::make_unique<CPluginMng>(m_paths.pluginFolder, &m_messages);
  m_docs = std::make_unique<CQuovoDocMng>(*m_plugins, m_messages, dialogs);
}

AppContext::~AppContext() { Exit(); }

// For example, "/home/u/q/store" gives "/home/u/q". A store right under the root, "/store", has
// its slash at 0, which is raised to 1 and gives "/". A path with no slash gives "".
std::string AppContext::StoreFolder() const {
  const size_t slash = m_paths.store.find_last_of('/');
  return slash == std::string::npos ? std::string() : m_paths.store.substr(0, std::max<size_t>(slash, 1));
}

std::string AppContext::FileDialogFolder(FileKind kind, const std::string& proposed) {
  return FileKindStartFolder(m_profile, kind, StoreFolder(), proposed);
}

void AppContext::RememberFileDialogFolder(FileKind kind, const std::string& chosen) {
  ::RememberFileDialogFolder(m_profile, chosen, kind);
}

// Made on first use and kept until the context goes.
ImageOpMemory& AppContext::ImageOps() {
  if (!m_imageOps) m_imageOps = std::make_unique<ImageOpMemory>();
  return *m_imageOps;
}

// The flag lets a caller load the store early and read settings before `Start`, without `Start`
// reading it a second time.
void AppContext::LoadStore() {
  if (m_storeLoaded) return;
  m_storeLoaded = true;
  m_store.Load();
}

// The warning is shown at most once per context, and only for a store that `IsProtected` reports.
void AppContext::ReportUnreadStore() {
  if (!m_store.IsProtected() || m_storeReported) return;
  m_storeReported = true;
  m_messages.Show(AppProfileUnreadText(m_store.Path()), "", MSG_OK | MSG_ICONWARNING);
}

// The store is loaded before the options, which are read through the profile over it. The options
// are applied before the plug-in scan and the background build.
void AppContext::Start() {
  LoadStore();
  m_options.Load(m_profile);
  SetOpaqueAlpha(m_options.OpaqueAlpha());
  SetMaxImagePixels(m_options.ImageBudget());
  m_plugins->Scan(BuiltinPlugins(), &m_host);
  RebuildBackground();
  m_reduction.LoadAppDefault(&m_store);
  m_started = true;
}

// The flag makes a second call, such as the destructor after an explicit `Exit`, do nothing. A
// context that was never started writes nothing. The documents go before the plug-in manager they
// hold a reference to.
void AppContext::Exit() {
  if (!m_started) return;
  m_started = false;
  m_options.Save(m_profile);
  m_reduction.SaveAppDefault(&m_store);
  m_store.Flush();
  m_docs.reset();
  m_plugins.reset();
}

// `ok` stays false for the single-colour type and for any unknown type, so those end in the 1 x 1
// solid fill below.
void AppContext::RebuildBackground() {
  CImgInf bg;
  bool ok = false;
  switch (m_options.m_nBgType) {
    case ENV_BG_TILE:
      ok = bg.CheckerFill(m_options.m_nTileSize, ColourOf(m_options.m_dwTileCol1),
                          ColourOf(m_options.m_dwTileCol2));
      break;
    case ENV_BG_IMAGE: {
      const std::string& path = m_options.m_strBgImgFile;
      // Read on the documents' runner (a worker in the desktop program) like a document.
      int rc = PIRC_FILE;
      if (!path.empty())
        RunFileOp(m_docs->FileOpRunner(), [&] { rc = m_plugins->Load(path, bg, false, -1); });
      ok = rc == PIRC_OK && bg.IsValid();
      if (!ok) {
        std::string text;
        if (!path.empty()) text = "背景画像ファイル名：\n  " + path + "\n\n";
        text += "背景画像の読み込みに失敗しました。\n単色背景に設定します。";
        m_messages.Show(text, "", MSG_OK | MSG_ICONWARNING);
        m_options.m_nBgType = ENV_BG_MONO;
      } else if (bg.ImgNum() > 1) {
        bg.SetImgNum(1);
      }
      break;
    }
    default: break;
  }
  if (!ok) bg.SolidFill(1, 1, ColourOf(m_options.m_dwMonoCol));
  m_background = std::move(bg);
}

// The background is rebuilt only when the change flags hold both the redraw and the background
// bit. The opaque alpha is applied on every call.
uint32_t AppContext::ApplyOptions(const CEnvOpt& edited) {
  const uint32_t flags = m_options.Assign(edited);
  SetOpaqueAlpha(m_options.OpaqueAlpha());
  if ((flags & ENVCHG_REDRAW) && (flags & ENVCHG_BACKGROUND)) RebuildBackground();
  return flags;
}

// The refinement settings are read from the store again on each call rather than cached.
RdctRunOptions AppContext::ReductionRun() {
  CRdctRefinePrm refine;
  refine.LoadAppDefault(&m_store);
  return refine.RunOptions();
}

// The environment points into this context: the store, the current reduction settings and the
// plug-in manager, which serves as both `io` and `plugins`. It stays usable only while the context
// and its plug-in manager live. The pen colour and run options are copied in.
CnvCmdEnv AppContext::BatchCommandEnv() {
  CnvCmdEnv env;
  env.app = &m_store;
  env.currentRdct = &m_reduction;
  env.io = m_plugins.get();
  env.plugins = m_plugins.get();
  env.penColour = m_tools.pen;
  env.rdctRun = ReductionRun();
  return env;
}
