// Plug-in discovery, loading through the loaders in list order, saving through a named saver,
// progress and cancel, the save-loss warning and the error report.
#include "formats/plugin_manager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "formats/builtin_saver_settings.h"
#include "formats/host_result.h"
#include "formats/progress_indicator.h"
#include "formats/susie_plugin.h"
#include "model/img_inf.h"
#include "model/result_text.h"
#include "platform/atomic_file.h"
#include "platform/image_budget.h"
#include "platform/message_box.h"
#include "platform/paths.h"

namespace {

// Everything after the last '/', or the whole path when it has none: "/a/b.png" gives "b.png", and
// a path ending in '/' gives an empty name.
std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Starts and ends the progress display of one load or save.
class ProgressScope {
 public:
  // Begin and End pair up on every return path of Load and Save, including the early ones; a null
  // indicator makes the scope do nothing.
  ProgressScope(IProgressIndicator* indicator, const std::string& text) : m_indicator(indicator) {
    if (m_indicator) m_indicator->Begin(text);
  }
  ~ProgressScope() {
    if (m_indicator) m_indicator->End();
  }

 private:
  IProgressIndicator* m_indicator;
};

}  // namespace

CPluginMng::CPluginMng(std::string pluginFolder, IMessageBox* messages)
    : m_pluginFolder(std::move(pluginFolder)) {
  SetMessageBox(messages);
}

CPluginMng::~CPluginMng() {
  // Plug-ins are released from the last to the first.
  while (!m_plugins.empty()) m_plugins.pop_back();
}

// The QvpWindow handed to modules carries this manager as its context, so their message boxes
// reach m_messages through WindowMessageBox. The constructor calls this too, so the window is
// wired even when no message box is given.
void CPluginMng::SetMessageBox(IMessageBox* messages) {
  m_messages = messages;
  m_window.context = this;
  m_window.MessageBox = &CPluginMng::WindowMessageBox;
}

// With no manager or no message box, it answers QVP_ID_OK as if the user confirmed; null text or
// caption is shown as an empty string.
int CPluginMng::WindowMessageBox(void* context, const char* text, const char* caption, uint32_t style) {
  auto* mng = static_cast<CPluginMng*>(context);
  if (!mng || !mng->m_messages) return QVP_ID_OK;
  return mng->m_messages->Show(text ? text : "", caption ? caption : "", style);
}

// A null entry ends the built-in table; a descriptor or module that cannot be created is skipped
// and not counted. The list order set here is the order in which Load tries loaders.
int CPluginMng::Scan(const std::vector<const BuiltinPluginDesc*>& builtins, BuiltinHost* host,
                     const std::string& susieFolder) {
  int created = 0;
  for (const BuiltinPluginDesc* desc : builtins) {
    if (!desc) break;
    if (auto plugin = CPluginBltin::Create(*this, *desc, host)) {
      m_plugins.push_back(std::move(plugin));
      ++created;
    }
  }
  created += ScanFolder(m_pluginFolder);
  if (!susieFolder.empty()) created += ScanSusieFolder(susieFolder);
  CountProcesses();
  return created;
}

int CPluginMng::ScanSusieFolder(const std::string& folder) {
  int added = 0;
  for (const std::string& name : paths::FilesWithExtension(folder, "SPI")) {
    if (auto plugin = CPluginSusie::Create(paths::Join(folder, name))) {
      m_plugins.push_back(std::move(plugin));
      ++added;
    }
  }
  CountProcesses();
  return added;
}

int CPluginMng::ScanFolder(const std::string& folder) {
  int added = 0;
  for (const std::string& name : paths::FilesWithExtension(folder, "QVP")) {
    if (auto plugin = CPluginQvp::Create(*this, paths::Join(folder, name))) {
      m_plugins.push_back(std::move(plugin));
      ++added;
    }
  }
  CountProcesses();
  return added;
}

// A process of a kind other than load or save is counted only in m_allCount.
void CPluginMng::CountProcesses() {
  m_allCount = m_loadCount = m_saveCount = 0;
  for (const auto& p : m_plugins) {
    for (const auto& proc : p->m_procs) {
      ++m_allCount;
      if (proc->m_kind == QVP_KIND_LOAD) ++m_loadCount;
      if (proc->m_kind == QVP_KIND_SAVE) ++m_saveCount;
    }
  }
}

// An index packs the plug-in number above bit 16 and the process number in the low 16 bits:
// 0x20003 is process 3 of plug-in 2. A negative or out-of-range index gives an empty ref.
ProcessRef CPluginMng::GetProcess(int index) const {
  if (index < 0) return {};
  CPlugin* plugin = Plugin(index >> 16);
  if (!plugin) return {};
  CPiPrcInf* process = plugin->Process(index & 0xFFFF);
  if (!process) return {};
  return {plugin, process};
}

// Resumes just after `previous` (-1 starts at the beginning), resetting the process number on each
// new plug-in. From 0x10002 the search begins at process 3 of plug-in 1; -1 means no further
// match.
int CPluginMng::NextIndex(int kind, int previous) const {
  int p = 0, q = 0;
  if (previous >= 0) {
    p = previous >> 16;
    q = (previous & 0xFFFF) + 1;
  }
  for (; p < PluginCount(); ++p, q = 0) {
    const CPlugin* plugin = m_plugins[size_t(p)].get();
    for (; q < plugin->ProcessCount(); ++q) {
      const int k = plugin->m_procs[size_t(q)]->m_kind;
      if (kind == kKindAny || k == kind) return (p << 16) + q;
    }
  }
  return -1;
}

int CPluginMng::CountOf(int kind) const {
  switch (kind) {
    case kKindLoad: return m_loadCount;
    case kKindSave: return m_saveCount;
    case kKindAny: return m_allCount;
    default: return 0;
  }
}

// Only kBuiltin plug-ins are searched, so the cast takes their processes to be CPiPrcQvp; the
// first process with the id wins.
int CPluginMng::FindBuiltinProcess(int32_t id) const {
  for (int p = 0; p < PluginCount(); ++p) {
    const CPlugin* plugin = m_plugins[size_t(p)].get();
    if (plugin->m_type != CPlugin::kBuiltin) continue;
    for (int q = 0; q < plugin->ProcessCount(); ++q) {
      const auto* proc = static_cast<const CPiPrcQvp*>(plugin->m_procs[size_t(q)].get());
      if (proc->m_host.record.id == id) return (p << 16) + q;
    }
  }
  return -1;
}

// A direct-colour content needs a DIR saver; an indexed content is also taken by an IDX or PALONLY
// saver. A content with neither image bit goes only to a PALONLY saver. With caps DIR|IDX, a saver
// with only IDX returns true.
bool CPluginMng::CanSave(const CPiPrcInf& process, uint32_t caps) {
  const uint32_t pc = process.m_caps;
  bool ok = (caps & IMGCAP_DIR) && (pc & IMGCAP_DIR);
  if (caps & IMGCAP_IDX) ok = ok || (pc & IMGCAP_IDX) || (pc & IMGCAP_PALONLY);
  if (caps & (IMGCAP_DIR | IMGCAP_IDX)) return ok;
  return ok || (pc & IMGCAP_PALONLY);
}

// DIR and IDX losses share one line; each other lost bit adds its own line before the closing
// question.
std::string SaveLossMessage(uint32_t lost) {
  if (lost == 0) return "";
  std::string text = "この形式では以下の情報を保存する事ができません。\n\n";
  if (lost & (IMGCAP_DIR | IMGCAP_IDX)) text += "  ●イメージ（画像）が保存できません。\n";
  if (lost & IMGCAP_ALPHA) text += "  ●アルファチャンネルの情報を保存できません。\n";
  if (lost & IMGCAP_MULTIBNK) text += "  ●全てのパレットバンクの情報を保存できません。\n";
  if (lost & IMGCAP_MULTIIMG) text += "  ●全てのミップマップ画像を保存できません。\n";
  text += "\nこのまま続けますか？";
  return text;
}

namespace {

// The saver id of a built-in process and the profile its settings live in.
struct BuiltinSaver {
  int32_t id;
  const CProfile* profile;
};

// A built-in plug-in keeps its BuiltinHost in m_module; without a host the profile is null. The
// ref must name a built-in process.
BuiltinSaver BuiltinSaverOf(const ProcessRef& ref) {
  const auto* host = static_cast<const BuiltinHost*>(ref.plugin->m_module);
  const auto& process = static_cast<const CPiPrcQvp&>(*ref.process);
  return {process.m_host.record.id, host ? host->profile : nullptr};
}

}  // namespace

// An invalid index keeps nothing; a Qvp or Susie saver keeps its declared caps whatever its
// settings.
uint32_t CPluginMng::SaverKeptCaps(int processIndex, uint32_t modelCaps) const {
  const ProcessRef ref = GetProcess(processIndex);
  if (!ref) return 0;
  if (ref.plugin->m_type != CPlugin::kBuiltin) return ref.process->m_caps;
  const BuiltinSaver saver = BuiltinSaverOf(ref);
  return BuiltinSaverKeptCaps(saver.id, saver.profile, modelCaps, ref.process->m_caps);
}

std::vector<std::string> CPluginMng::SaverSideFiles(int processIndex, const std::string& target) const {
  const ProcessRef ref = GetProcess(processIndex);
  if (!ref || ref.process->m_kind != QVP_KIND_SAVE || ref.plugin->m_type != CPlugin::kBuiltin) return {};
  const BuiltinSaver saver = BuiltinSaverOf(ref);
  return BuiltinSaverSideFiles(saver.id, saver.profile, target);
}

// Only bits inside the 0x3B mask that the content has and the saver drops are reported. On false,
// `text` is left as it was.
bool CPluginMng::SaveLossText(const CImgInf& model, int processIndex, std::string& text) const {
  const ProcessRef ref = GetProcess(processIndex);
  if (!ref || ref.process->m_kind != QVP_KIND_SAVE) return false;
  const uint32_t caps = model.GetCaps();
  const uint32_t lost = caps & ~SaverKeptCaps(processIndex, caps) & 0x3Bu;
  if (lost == 0) return false;
  text = SaveLossMessage(lost);
  return true;
}

// A file failure with a known errno uses FileErrorText when that has a text for it, and falls
// through otherwise. A memory failure after a budget refusal reports the refused size.
std::string CPluginMng::ErrorText(int code) const {
  if (code == PIRC_FILE && m_lastFileError != 0) {
    if (const char* text = FileErrorText(m_lastFileError, m_lastWasSave)) return text;
  }
  if (code == PIRC_MEMORY && m_tooLargeWidth >= 0) return ImageTooLargeText(m_tooLargeWidth, m_tooLargeHeight);
  return HostResultText(code);
}

// Nothing is shown for success or when there is no message box; the path and the message are
// separated by a blank line.
void CPluginMng::ShowError(const std::string& path, int code) {
  if (code == PIRC_OK || !m_messages) return;
  m_messages->Show(path + "\n\n" + ErrorText(code), "", MSG_OK | MSG_ICONERROR);
}

// Returns the previous hook so the caller can put it back; the context is replaced with it.
CPluginMng::ProgressHook CPluginMng::SetProgressHook(ProgressHook hook, void* context) {
  ProgressHook old = m_hook;
  m_hook = hook;
  m_hookContext = context;
  return old;
}

// Clamped first, so 150 reaches the indicator as 100. The indicator's pump, then the hook, then
// the cancel key are asked in turn, and the first that cancels ends the checks. The key counts
// only when m_escapeCancels is set, which only a load with options does.
int CPluginMng::Progress(int percent) {
  percent = std::clamp(percent, 0, 100);
  if (m_indicator) {
    m_indicator->SetPercent(percent);
    if (m_indicator->Pump()) return 1;
  }
  if (m_hook && m_hook(this, m_hookContext, percent)) return 1;
  if (m_escapeCancels && m_indicator && m_indicator->CancelKeyDown()) return 1;
  return 0;
}

// m_currentIndex names the loader for as long as it runs.
int CPluginMng::TryLoad(int index, const std::string& path, CImgInf& model) {
  const ProcessRef ref = GetProcess(index);
  if (!ref) return PIRC_NOTHANDLED;
  m_currentIndex = index;
  return ref.plugin->Load(*this, path, model, *ref.process);
}

// Every piece of per-operation state is reset before anything can fail, so ErrorText reflects this
// load only.
int CPluginMng::Load(const std::string& path, CImgInf& model, bool showOptions, int preferredProcess) {
  if (path.empty()) return PIRC_FILE;
  m_showOptions = showOptions ? 1 : 0;
  m_escapeCancels = m_showOptions;
  m_pictureIndex = 0;
  m_bankIndex = 0;
  m_currentIndex = -1;
  m_lastFileError = 0;
  m_lastWasSave = false;
  m_tooLargeWidth = m_tooLargeHeight = -1;
  ProgressScope progress(m_indicator, "  読み込み中：[" + FileNameOf(path) + "]");

  // Zeroed before reading, so the header of a file shorter than the buffer ends in zeros.
  std::memset(m_header, 0, sizeof(m_header));
  const int header = ReadHeader(path);
  if (header != PIRC_OK) return header;

  // An earlier note is cleared so that only a refusal made during this load is captured, and that
  // only for PIRC_MEMORY.
  ClearTooLargeNote();
  int r = PIRC_NOTHANDLED;
  // The preferred loader goes first; after it, each loader in list order is tried until one
  // returns anything but PIRC_NOTHANDLED. The preferred one is skipped in the loop so it is never
  // tried twice.
  if (preferredProcess >= 0 && GetProcess(preferredProcess)) r = TryLoad(preferredProcess, path, model);
  for (int i = NextIndex(kKindLoad, -1); r == PIRC_NOTHANDLED && i >= 0; i = NextIndex(kKindLoad, i)) {
    if (i == preferredProcess) continue;
    r = TryLoad(i, path, model);
  }
  int64_t w = 0, h = 0;
  if (r == PIRC_MEMORY && TooLargeNote(w, h)) {
    m_tooLargeWidth = w;
    m_tooLargeHeight = h;
  }
  ClearTooLargeNote();
  if (r == PIRC_NOTHANDLED) m_currentIndex = -1;
  return r;
}

int CPluginMng::ReadHeader(const std::string& path) {
  // Opened without waiting: a named pipe or a device would block a plain open until a writer
  // comes. Only regular files are handed to the loaders.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    m_lastFileError = errno;
    return PIRC_FILE;
  }
  struct stat st {};
  // If fstat fails, st stays zeroed and is not a directory, so the cause is recorded as not a
  // regular file.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    m_lastFileError = S_ISDIR(st.st_mode) ? EISDIR : kErrNotRegularFile;
    ::close(fd);
    return PIRC_FILE;
  }
  size_t got = 0;
  // Reads until the buffer is full or the file ends; a short read is fine, and an interrupted read
  // is retried.
  while (got < sizeof(m_header)) {
    const ssize_t n = ::read(fd, m_header + got, sizeof(m_header) - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      m_lastFileError = errno;
      ::close(fd);
      return PIRC_FILE;
    }
    if (n == 0) break;
    got += size_t(n);
  }
  ::close(fd);
  // An empty file fails with m_lastFileError still 0, so ErrorText gives the generic file message.
  return got == 0 ? PIRC_FILE : PIRC_OK;
}

// m_optionsOnly is set only for the length of this one Save call and is cleared whatever it
// returns.
int CPluginMng::AskSaveOptions(const std::string& path, const CImgInf& model, int process, int picture, int bank) {
  m_optionsOnly = true;
  const int rc = Save(path, model, true, process, picture, bank);
  m_optionsOnly = false;
  return rc;
}

int CPluginMng::Save(const std::string& path, const CImgInf& model, bool showOptions, int process,
                     int picture, int bank) {
  if (path.empty()) return PIRC_FILE;
  // A name without an extension is refused before any state is reset, so the previous operation's
  // error details remain.
  if (paths::ExtensionOf(FileNameOf(path)).empty()) return PIRC_NOTHANDLED;
  m_showOptions = showOptions ? 1 : 0;
  m_escapeCancels = 0;
  // A picture outside 0..9 or a negative bank falls back to 0; the cancel key never cancels a
  // save.
  m_pictureIndex = picture >= 0 && picture <= 9 ? picture : 0;
  m_bankIndex = bank >= 0 ? bank : 0;
  m_currentIndex = -1;
  m_lastFileError = 0;
  m_lastWasSave = true;
  m_tooLargeWidth = m_tooLargeHeight = -1;
  std::memset(m_header, 0, sizeof(m_header));
  ProgressScope progress(m_indicator, "  保存中：[" + FileNameOf(path) + "]");

  // The saver is told which picture and bank to write; they must exist.
  if (m_pictureIndex >= std::max(model.ImgNum(), 1)) m_pictureIndex = 0;
  // For example, picture 3 of a one-picture model becomes 0; a model with no pictures or banks
  // still allows index 0.
  if (m_bankIndex >= std::max(model.PalNum(), 1)) m_bankIndex = 0;
  const ProcessRef ref = GetProcess(process);
  // m_currentIndex stays -1 when the saver is missing or cannot take the content's caps.
  if (!ref || !CanSave(*ref.process, model.GetCaps())) return PIRC_NOTHANDLED;
  m_currentIndex = process;
  return ref.plugin->Save(*this, path, model, *ref.process);
}
