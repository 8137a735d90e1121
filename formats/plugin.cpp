// Connecting Qvp and built-in plug-ins and running their loaders and savers.
#include "formats/plugin.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "formats/host_result.h"
#include "formats/plugin_manager.h"
#include "formats/qvp_file.h"
#include "formats/qvp_image.h"
#include "formats/qvp_setting_if.h"
#include "formats/save_companions.h"
#include "model/img_inf.h"
#include "platform/atomic_file.h"
#include "platform/dyn_module.h"
#include "platform/paths.h"

namespace {

// This bounds the scan of a plug-in's procedure table when no terminating entry appears earlier.
constexpr int kMaxProcEntries = 128;

// The record is mapped back to its process and the manager's Progress result is returned. The
// result is 0 if any link in that chain is missing.
extern "C" int HostProgress(QvpProcess* record, int32_t percent) {
  CPiPrcQvp* process = CPiPrcQvp::FromRecord(record);
  if (!process || !process->m_plugin || !process->m_plugin->m_mng) return 0;
  return process->m_plugin->m_mng->Progress(percent);
}

// The disk's part in a saver's failure: the errno of a failed write when the saver left one,
// ENOSPC when the temporary file's file system has no room left, 0 when the disk is not to blame.
int WriteFailureCause(int error, const std::string& tempPath) {
  // A full disk, an exceeded quota, an oversized file or an I/O error is reported as it stands.
  // Any other errno falls back to checking the free blocks of the temporary file's file system.
  if (error == ENOSPC || error == EDQUOT || error == EFBIG || error == EIO) return error;
  struct statvfs fs;
  if (!tempPath.empty() && ::statvfs(tempPath.c_str(), &fs) == 0 && fs.f_bavail == 0) return ENOSPC;
  return 0;
}

// Every '|' character is removed, and a null text gives an empty string.
std::string RemoveBars(const char* text) {
  std::string s = text ? text : "";
  s.erase(std::remove(s.begin(), s.end(), '|'), s.end());
  return s;
}

// Extension of the first ";"-separated pattern: from after its last "." to its end.
std::string FirstPatternExtension(const std::string& patterns) {
  // For example, "*.pic;*.pict" gives "pic" and "*" gives "".
  const std::string first = patterns.substr(0, patterns.find(';'));
  const size_t dot = first.find_last_of('.');
  return dot == std::string::npos ? "" : first.substr(dot + 1);
}

// True when one of the ";"-separated patterns has the extension `ext`, ignoring case.
bool PatternsHaveExtension(const char* patterns, const std::string& ext) {
  const std::string all = patterns ? patterns : "";
  size_t start = 0;
  // Using <= also visits the piece after a trailing ';'. Empty pieces are skipped, and a null list
  // gives false.
  while (start <= all.size()) {
    size_t end = all.find(';', start);
    if (end == std::string::npos) end = all.size();
    const std::string pattern = all.substr(start, end - start);
    if (!pattern.empty() && paths::EqualsIgnoreCase(paths::ExtensionOf(pattern), ext)) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

bool CPlugin::AcceptsExtension(const std::string& ext) const {
  for (const auto& p : m_procs) {
    if (const auto* file = dynamic_cast<const CPiPrcFile*>(p.get());
        file && PatternsHaveExtension(file->m_patterns.c_str(), ext))
      return true;
    // A saver keeps only its first pattern; the ones it declared still name its format.
    if (const auto* qvp = dynamic_cast<const CPiPrcQvp*>(p.get());
        qvp && qvp->m_host.record.procInfo &&
        PatternsHaveExtension(qvp->m_host.record.procInfo->patterns, ext))
      return true;
  }
  return false;
}

CPluginQvp::~CPluginQvp() {
  // Disconnect runs first so that the module's functions are called while the library is still
  // loaded. Only a kQvp plug-in closes its module.
  Disconnect();
  if (m_type == kQvp && m_module) dynmod::Close(m_module);
  m_module = nullptr;
  m_type = 0;
  m_path.clear();
}

CPluginBltin::~CPluginBltin() {
  Disconnect();
  m_module = nullptr;  // the program's own: never released
}

void CPluginQvp::Disconnect() {
  if (!m_connected) return;
  // The flag is cleared first so that a second call returns at once.
  m_connected = false;
  if (m_fn.DisconnectProc) {
    // Every process is told it is being disconnected before the plug-in itself is, and images are
    // freed only after both calls.
    for (auto& p : m_procs) m_fn.DisconnectProc(&static_cast<CPiPrcQvp&>(*p).Record());
  }
  if (m_fn.DisconnectPlugin) m_fn.DisconnectPlugin(&m_connect);
  for (auto& p : m_procs) QvpFreeImage(&static_cast<CPiPrcQvp&>(*p).Record().image);
  while (!m_procs.empty()) m_procs.pop_back();
}

std::unique_ptr<CPluginQvp> CPluginQvp::Create(CPluginMng& mng, const std::string& path) {
  void* module = dynmod::Open(path);
  if (!module) return nullptr;
  auto plugin = std::make_unique<CPluginQvp>();
  plugin->m_type = kQvp;
  plugin->m_module = module;
  plugin->m_path = path;
  auto look = [module](const char* name) { return dynmod::Symbol(module, name); };
  QvpFunctions& fn = plugin->m_fn;
  fn.ConnectPlugin = reinterpret_cast<QvpConnectPluginFn>(look("QvpConnectPlugin"));
  fn.DisconnectPlugin = reinterpret_cast<QvpDisconnectPluginFn>(look("QvpDisconnectPlugin"));
  fn.ConnectProc = reinterpret_cast<QvpConnectProcFn>(look("QvpConnectProc"));
  fn.DisconnectProc = reinterpret_cast<QvpDisconnectProcFn>(look("QvpDisconnectProc"));
  fn.DispAbout = reinterpret_cast<QvpDispAboutFn>(look("QvpDispAbout"));
  fn.FileLoadOptions = reinterpret_cast<QvpFileLoadOptionsFn>(look("QvpFileLoadOptions"));
  fn.FileLoadChkSupport = reinterpret_cast<QvpFileLoadChkSupportFn>(look("QvpFileLoadChkSupport"));
  fn.FileLoadExec = reinterpret_cast<QvpFileLoadExecFn>(look("QvpFileLoadExec"));
  fn.FileSaveOptions = reinterpret_cast<QvpFileSaveOptionsFn>(look("QvpFileSaveOptions"));
  fn.FileSaveExec = reinterpret_cast<QvpFileSaveExecFn>(look("QvpFileSaveExec"));
  fn.SettingGet = reinterpret_cast<QvpSettingGetFn>(look("QvpSettingGet"));
  fn.SettingSet = reinterpret_cast<QvpSettingSetFn>(look("QvpSettingSet"));
  // Symbols that are not found stay null. Connect requires only QvpConnectPlugin, and each table
  // entry is then checked for the functions its kind needs.
  if (!plugin->Connect(mng)) return nullptr;  // the destructor releases the library
  return plugin;
}

std::unique_ptr<CPluginBltin> CPluginBltin::Create(CPluginMng& mng, const BuiltinPluginDesc& desc,
                                                   BuiltinHost* host) {
  auto plugin = std::make_unique<CPluginBltin>();
  plugin->m_type = kBuiltin;
  // m_module holds the host pointer here, so nothing is loaded or later closed.
  plugin->m_module = host;
  plugin->m_path = "Builtin-Plugin";
  plugin->m_fn = desc.functions;
  if (!plugin->Connect(mng)) return nullptr;
  return plugin;
}

bool CPluginQvp::Connect(CPluginMng& mng) {
  m_mng = &mng;
  if (!m_fn.ConnectPlugin) return false;
  m_connect = QvpConnect{};
  m_connect.module = m_module;
  m_connect.parentWindow = mng.MainWindow();
  const QvpPluginInfo* info = nullptr;
  const QvpProcInfo* table = nullptr;
  if (!m_fn.ConnectPlugin(&m_connect, &info, &table)) return false;
  m_connected = true;  // from here on the module is told when it is let go
  // Because m_connected is already true, a failure from here on still makes Disconnect call
  // DisconnectPlugin.
  if (!info || !table || !info->name) return false;
  // The low byte of the version is ignored. For example, 0x000100FF is accepted, while 0x00010100
  // is refused.
  if ((info->version & ~0xFFu) > 0x00010000u) return false;
  m_connect.info = info;
  m_connect.procTable = table;
  m_name = info->name;
  m_about = info->about ? info->about : "";

  for (int i = 0; i < kMaxProcEntries; ++i) {
    const QvpProcInfo& entry = table[i];
    // The scan stops at the first entry whose kind is neither load nor save. The skips below drop
    // only the current entry.
    if (entry.kind != QVP_KIND_LOAD && entry.kind != QVP_KIND_SAVE) break;
    if (entry.kind == QVP_KIND_LOAD && (!m_fn.FileLoadChkSupport || !m_fn.FileLoadExec)) continue;
    if (entry.kind == QVP_KIND_SAVE && !m_fn.FileSaveExec) continue;
    if (!entry.description || !*entry.description || !entry.patterns || !*entry.patterns) continue;
    auto process = std::make_unique<CPiPrcQvp>();
    process->m_caps = entry.caps;
    process->m_kind = entry.kind;
    process->m_desc = RemoveBars(entry.description);
    process->m_patterns = entry.patterns;
    process->m_defExt = FirstPatternExtension(process->m_patterns);
    if (process->m_defExt.empty()) continue;
    // A saver's patterns are narrowed to its first extension, while AcceptsExtension still reads
    // the patterns it declared through procInfo.
    if (entry.kind == QVP_KIND_SAVE) process->m_patterns = "*." + process->m_defExt;
    process->m_name = entry.name ? entry.name : "";
    process->m_plugin = this;
    process->m_host.owner = process.get();
    QvpProcess& record = process->Record();
    record.connect = &m_connect;
    // Each record points into the plug-in's own table.
    record.procInfo = &entry;
    record.id = entry.id;
    // A refusal from ConnectProc drops only this entry.
    if (m_fn.ConnectProc && !m_fn.ConnectProc(&record)) continue;
    m_procs.push_back(std::move(process));
  }
  // A plug-in with no usable entry fails to connect.
  return !m_procs.empty();
}

bool CPluginQvp::Prepare(CPluginMng& mng, CPiPrcQvp& process, const std::string& path, bool withHeader,
                         QvpFile& file) {
  // The record is refreshed from the manager on each call because the window, options flag and
  // indices can change between calls. Header bytes are passed only for loads.
  QvpProcess& record = process.Record();
  record.connect = &m_connect;
  m_connect.parentWindow = mng.MainWindow();
  record.showOptions = mng.m_showOptions;
  record.pictureIndex = mng.m_pictureIndex;
  record.bankIndex = mng.m_bankIndex;
  record.CreateImage = QvpHostCreateImage;
  record.Progress = HostProgress;
  return QvpFillFileBlock(&file, path, withHeader ? mng.m_header : nullptr, withHeader ? QVP_HEADER_SIZE : 0);
}

int CPluginQvp::Load(CPluginMng& mng, const std::string& path, CImgInf& model, CPiPrcInf& base) {
  if (base.m_kind != QVP_KIND_LOAD) return PIRC_NOTHANDLED;
  if (path.empty()) return PIRC_FILE;
  auto& process = static_cast<CPiPrcQvp&>(base);
  auto file = std::make_unique<QvpFile>();
  if (!Prepare(mng, process, path, true, *file)) return PIRC_FILE;
  QvpProcess& record = process.Record();
  // Any nonzero result from FileLoadChkSupport means the plug-in accepts the file.
  if (!m_fn.FileLoadChkSupport(&record, file.get())) return PIRC_NOTHANDLED;
  if (record.showOptions && HasOptions(process)) {
    const int r = m_fn.FileLoadOptions(&record, file.get());
    if (r != QVP_OK) return QvpToHostCode(r);
  }
  // Any image left from an earlier call is freed so that the loader starts from an empty block.
  QvpFreeImage(&record.image);
  const int r = m_fn.FileLoadExec(&record, file.get());
  if (r != QVP_OK) {
    QvpFreeImage(&record.image);
    return QvpToHostCode(r);
  }
  QvpExpandBits(&record.image);
  CImgInf loaded;
  // The record's image is freed whether or not the conversion succeeded.
  const int moved = QvpImageToModel(&record.image, loaded);
  QvpFreeImage(&record.image);
  if (moved != PIRC_OK) return moved;
  if (!loaded.IsValid()) return PIRC_ERROR;
  // The target is replaced only by a complete, valid image.
  model = std::move(loaded);
  return PIRC_OK;
}

int CPluginQvp::Save(CPluginMng& mng, const std::string& path, const CImgInf& model, CPiPrcInf& base) {
  if (base.m_kind != QVP_KIND_SAVE) return PIRC_NOTHANDLED;
  if (path.empty()) return PIRC_FILE;
  auto& process = static_cast<CPiPrcQvp&>(base);
  // Only the last path component is looked at; when there is no '/', npos+1 wraps to 0 and the
  // whole path is used.
  const std::string ext = paths::ExtensionOf(path.substr(path.find_last_of('/') + 1));
  if (ext.empty() || !AcceptsExtension(ext)) return PIRC_NOTHANDLED;
  auto file = std::make_unique<QvpFile>();
  if (!Prepare(mng, process, path, false, *file)) return PIRC_FILE;
  QvpProcess& record = process.Record();
  int r = QvpImageFromModel(&record.image, model);
  if (r != PIRC_OK) return r;
  // The block may hold fewer pictures than the model (mip sizes): never name a missing one.
  if (uint32_t(record.pictureIndex) >= record.image.pictureCount) record.pictureIndex = 0;
  if (uint32_t(record.bankIndex) >= record.image.bankCount) record.bankIndex = 0;
  if (record.showOptions && HasOptions(process)) {
    r = m_fn.FileSaveOptions(&record, file.get());
    if (r != QVP_OK) {
      QvpFreeImage(&record.image);
      return QvpToHostCode(r);
    }
  }
  // Only the options are asked for in this mode, and nothing is written.
  if (mng.m_optionsOnly) {
    QvpFreeImage(&record.image);
    return PIRC_OK;
  }
  // The saver writes a temporary file, which replaces the target only when the save succeeds:
  // a failed or cancelled save leaves an existing file as it was. The file block names the
  // temporary file in all its fields, so a saver sees one file whichever field it reads.
  AtomicFileWriter guard;
  if (!guard.Open(path) || !QvpFillFileBlock(file.get(), guard.TempPath())) {
    // When the writer reports no errno, which is the case when the file block cannot hold the
    // temporary path, ENAMETOOLONG is recorded.
    mng.m_lastFileError = guard.Error() ? guard.Error() : ENAMETOOLONG;
    QvpFreeImage(&record.image);
    return PIRC_FILE;
  }
  // A built-in saver learns the target's name and may write companion files, committed
  // before the target and put back when the target cannot be committed.
  SaveCompanions companions;
  // Only a built-in saver gets the target name and companions. The pointer refers to a local and
  // is cleared right after the call.
  if (m_type == kBuiltin) {
    process.m_saveTarget = path;
    process.m_companions = &companions;
  }
  // errno is cleared so that saveError holds only what the saver set.
  errno = 0;
  r = m_fn.FileSaveExec(&record, file.get());
  const int saveError = errno;
  process.m_saveTarget.clear();
  process.m_companions = nullptr;
  QvpFreeImage(&record.image);
  if (r != QVP_OK) {
    // A saver reports a failed write as its own code; the cause of the failure is the disk's.
    if (r != QVP_ERR_CANCEL)
      if (const int cause = WriteFailureCause(saveError, guard.TempPath())) {
        mng.m_lastFileError = cause;
        return PIRC_FILE;
      }
    return QvpToHostCode(r);
  }
  // Companions are committed before the target, so a target that fails to commit can still roll
  // them back.
  if (!companions.Commit()) {
    mng.m_lastFileError = companions.Error();
    return PIRC_FILE;
  }
  if (!guard.Commit()) {
    companions.Rollback();
    mng.m_lastFileError = guard.Error();
    return PIRC_FILE;
  }
  return PIRC_OK;
}

void CPluginQvp::ShowAbout(QvpWindow* parent) {
  if (!HasAbout()) return;
  m_connect.parentWindow = parent;
  // The parent window is set just before the call so that the dialog opens over the caller's
  // window.
  m_fn.DispAbout(&m_connect);
}

bool CPluginQvp::HasOptions(const CPiPrcInf& process) const {
  // Options exist only when the entry's caps include PICAP_OPTIONS and the plug-in exports the
  // options function for that entry's kind.
  if (!(process.m_caps & PICAP_OPTIONS)) return false;
  return process.m_kind == QVP_KIND_LOAD ? m_fn.FileLoadOptions != nullptr : m_fn.FileSaveOptions != nullptr;
}

int CPluginQvp::ShowOptions(CPiPrcInf& base, QvpWindow* parent) {
  if (!HasOptions(base)) return PIRC_NOTHANDLED;
  auto& process = static_cast<CPiPrcQvp&>(base);
  m_connect.parentWindow = parent;
  QvpProcess& record = process.Record();
  record.showOptions = 1;
  // A null file block asks for options without a file. showOptions stays 1 until Prepare
  // overwrites it on the next load or save.
  const int r = base.m_kind == QVP_KIND_LOAD ? m_fn.FileLoadOptions(&record, nullptr)
                                             : m_fn.FileSaveOptions(&record, nullptr);
  return QvpToHostCode(r);
}

// The profile section is wrapped in an accessor. The plug-in's own Qvp code is returned without
// passing through QvpToHostCode.
int CPluginQvp::SettingGet(CPiPrcInf* process, CProfSect* settings) {
  if (!process || !m_fn.SettingGet) return QVP_ERR_PARAM;
  QvpSettingIf acc = MakeQvpSettingIf(settings);
  return m_fn.SettingGet(&static_cast<CPiPrcQvp*>(process)->Record(), &acc);
}

// Like SettingGet, this returns QVP_ERR_PARAM when there is no process or the plug-in exports no
// such function.
int CPluginQvp::SettingSet(CPiPrcInf* process, CProfSect* settings) {
  if (!process || !m_fn.SettingSet) return QVP_ERR_PARAM;
  QvpSettingIf acc = MakeQvpSettingIf(settings);
  return m_fn.SettingSet(&static_cast<CPiPrcQvp*>(process)->Record(), &acc);
}
