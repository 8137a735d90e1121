// Connecting Susie import modules and loading through them.
#include "formats/susie_plugin.h"

#include <algorithm>
#include <cstring>

#include "formats/dib_lib.h"
#include "formats/host_result.h"
#include "formats/plugin_manager.h"
#include "model/img_inf.h"
#include "platform/dyn_module.h"
#include "platform/paths.h"

namespace {

constexpr int kInfoBuffer = 1024;
constexpr uint32_t kFormatCaps = QVPCAP_DIR | QVPCAP_IDX;

// GetPluginInfo(n) as text; empty when the module has no such info.
std::string PluginInfo(SusieGetPluginInfoFn fn, int n) {
  char buffer[kInfoBuffer] = {};
  const int written = fn(n, buffer, kInfoBuffer - 1);
  buffer[kInfoBuffer - 1] = '\0';
  return written > 0 ? std::string(buffer) : std::string();
}

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The progress callback handed to GetPicture; its user value is the manager.
extern "C" int SusieProgress(int current, int total, intptr_t user) {
  auto* mng = reinterpret_cast<CPluginMng*>(user);
  return mng ? mng->Progress(CPluginSusie::Percent(current, total)) : 0;
}

// The module's two blocks, freed however the load ends.
struct Blocks {
  SusieHandle info = nullptr;
  SusieHandle bits = nullptr;
  ~Blocks() {
    SusieFree(info);
    SusieFree(bits);
  }
};

// A bitmap reader code as a host code.
int ReaderToHostCode(int code) {
  switch (code) {
    case DIBRC_OK: return PIRC_OK;
    case DIBRC_UNSUPPORTED: return PIRC_NOTHANDLED;
    case DIBRC_DAMAGED: return PIRC_BROKEN;
    case DIBRC_NOINPUT: return PIRC_MEMORY;
    case DIBRC_FILE: return PIRC_FILE;
    default: return PIRC_ERROR;
  }
}

}  // namespace

CPluginSusie::~CPluginSusie() {
  m_procs.clear();
  if (m_module) dynmod::Close(m_module);
  m_module = nullptr;
}

std::unique_ptr<CPluginSusie> CPluginSusie::Create(const std::string& path) {
  // Anything that is not a library for this system (a module built for another one, a text
  // file) fails here and is passed over without a word.
  void* module = dynmod::Open(path);
  if (!module) return nullptr;
  auto plugin = std::make_unique<CPluginSusie>();
  plugin->m_type = kSusie;
  plugin->m_module = module;
  plugin->m_path = path;
  plugin->m_getPluginInfo = reinterpret_cast<SusieGetPluginInfoFn>(dynmod::Symbol(module, "GetPluginInfo"));
  plugin->m_isSupported = reinterpret_cast<SusieIsSupportedFn>(dynmod::Symbol(module, "IsSupported"));
  plugin->m_getPictureInfo =
      reinterpret_cast<SusieGetPictureInfoFn>(dynmod::Symbol(module, "GetPictureInfo"));
  plugin->m_getPicture = reinterpret_cast<SusieGetPictureFn>(dynmod::Symbol(module, "GetPicture"));
  plugin->m_configure = reinterpret_cast<SusieConfigurationDlgFn>(dynmod::Symbol(module, "ConfigurationDlg"));
  if (!plugin->m_getPluginInfo || !plugin->m_isSupported || !plugin->m_getPictureInfo ||
      !plugin->m_getPicture)
    return nullptr;
  // Only import filters are used.
  if (PluginInfo(plugin->m_getPluginInfo, 0) != "00IN") return nullptr;
  plugin->m_name = "[SUSIE] " + FileNameOf(path);
  plugin->m_about = PluginInfo(plugin->m_getPluginInfo, 1);

  const uint32_t caps = kFormatCaps | (plugin->m_configure ? PICAP_OPTIONS : 0u);
  for (int k = 0; 2 * k + 2 < kInfoBuffer; ++k) {
    const std::string desc = PluginInfo(plugin->m_getPluginInfo, 2 * k + 3);
    const std::string patterns = PluginInfo(plugin->m_getPluginInfo, 2 * k + 2);
    if (desc.empty() || patterns.empty()) break;
    auto process = std::make_unique<CPiPrcFile>();
    process->m_kind = QVP_KIND_LOAD;
    process->m_caps = caps;
    process->m_desc = "s+ " + desc;
    process->m_desc.erase(std::remove(process->m_desc.begin(), process->m_desc.end(), '|'),
                          process->m_desc.end());
    process->m_patterns = patterns;
    process->m_defExt = paths::ExtensionOf(patterns.substr(0, patterns.find(';')));
    // A format whose first pattern names no extension makes the module unusable.
    if (process->m_defExt.empty()) return nullptr;
    process->m_name = process->m_desc + "(" + patterns + ")";
    plugin->m_procs.push_back(std::move(process));
  }
  if (plugin->m_procs.empty()) return nullptr;
  return plugin;
}

int CPluginSusie::HostCode(int code) {
  switch (code) {
    case SUSIE_OK: return PIRC_OK;
    case SUSIE_CANCELLED: return PIRC_CANCEL;
    case SUSIE_DAMAGED: return PIRC_BROKEN;
    case SUSIE_NO_MEMORY:
    case SUSIE_MEMORY_ERROR: return PIRC_MEMORY;
    case SUSIE_READ_ERROR: return PIRC_FILE;
    case SUSIE_NOT_IMPLEMENTED: return PIRC_NOTHANDLED;
    default: return PIRC_ERROR;
  }
}

int CPluginSusie::Percent(int current, int total) {
  if (current <= 0 || total <= 0) return 0;
  return int(std::min<int64_t>(int64_t(current) * 100 / total, 100));
}

int CPluginSusie::Load(CPluginMng& mng, const std::string& path, CImgInf& model, CPiPrcInf& process) {
  if (process.m_kind != QVP_KIND_LOAD) return PIRC_NOTHANDLED;
  if (path.empty()) return PIRC_FILE;
  if (!m_isSupported(path.c_str(), mng.m_header)) return PIRC_NOTHANDLED;
  // The module's own settings dialog comes before every load a user starts; an unattended
  // load (batch conversion) shows none.
  if (mng.m_showOptions && HasOptions(process)) m_configure(mng.MainWindow(), 1);

  Blocks blocks;
  const int rc = m_getPicture(path.c_str(), 0, 0, &blocks.info, &blocks.bits, SusieProgress,
                              reinterpret_cast<intptr_t>(&mng));
  if (rc != SUSIE_OK) return HostCode(rc);
  const auto* info = static_cast<const uint8_t*>(SusieLock(blocks.info));
  const auto* bits = static_cast<const uint8_t*>(SusieLock(blocks.bits));
  const uint64_t infoSize = SusieSize(blocks.info), bitsSize = SusieSize(blocks.bits);
  // An empty block is no bitmap: the module's data cannot be used.
  if (!info || !bits || infoSize == 0 || bitsSize == 0) return PIRC_BROKEN;

  // The reader checks every field against the sizes of the blocks before reading it.
  CDibLib dib;
  int r = dib.ParseInfo(info, infoSize, bits, bitsSize);
  if (r == DIBRC_OK && dib.IsCompressed()) r = dib.Decompress();
  if (r != DIBRC_OK) return ReaderToHostCode(r);
  CImgInf loaded;
  if (!loaded.ReadDib(dib) || !loaded.IsValid()) return PIRC_ERROR;
  model = std::move(loaded);
  SusieUnlock(blocks.info);
  SusieUnlock(blocks.bits);
  return PIRC_OK;
}

void CPluginSusie::ShowAbout(QvpWindow* parent) {
  if (m_configure) m_configure(parent, 0);
}

bool CPluginSusie::HasOptions(const CPiPrcInf& process) const {
  return m_configure != nullptr && (process.m_caps & PICAP_OPTIONS) != 0;
}

int CPluginSusie::ShowOptions(CPiPrcInf& process, QvpWindow* parent) {
  if (!HasOptions(process)) return PIRC_NOTHANDLED;
  return HostCode(m_configure(parent, 1));
}
