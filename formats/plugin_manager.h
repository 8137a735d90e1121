// CPluginMng: the ordered list of plug-ins, discovery, loading a file through the loaders in
// list order, saving through a named saver, progress and cancel, the save-loss warning and
// the error report.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/builtin_plugin.h"
#include "formats/plugin.h"
#include "formats/qvp.h"
#include "model/image_io.h"

class IMessageBox;
class IProgressIndicator;

// Process kinds for NextIndex and CountOf.
inline constexpr int kKindLoad = QVP_KIND_LOAD;
inline constexpr int kKindSave = QVP_KIND_SAVE;
inline constexpr int kKindAny = 4;

struct ProcessRef {
  CPlugin* plugin = nullptr;
  CPiPrcInf* process = nullptr;
  explicit operator bool() const { return plugin && process; }
};

class CPluginMng : public IImageIo {
 public:
  using ProgressHook = int (*)(CPluginMng* mng, void* context, int percent);

  // `pluginFolder`: where Qvp modules are looked for (usually the program's folder + "/Plugins").
  explicit CPluginMng(std::string pluginFolder, IMessageBox* messages = nullptr);
  ~CPluginMng() override;
  CPluginMng(const CPluginMng&) = delete;
  CPluginMng& operator=(const CPluginMng&) = delete;

  // Builds the list: the built-in plug-ins in table order, the Qvp modules of the plug-in
  // folder, then the Susie modules of `susieFolder` (none when it is empty). Returns the
  // number of plug-ins created.
  int Scan(const std::vector<const BuiltinPluginDesc*>& builtins, BuiltinHost* host = nullptr,
           const std::string& susieFolder = "");
  // Appends the Qvp modules of a folder; returns the number appended.
  int ScanFolder(const std::string& folder);
  // Appends the Susie modules (*.spi) of a folder; returns the number appended.
  int ScanSusieFolder(const std::string& folder);

  int Load(const std::string& path, CImgInf& model, bool showOptions, int preferredProcess) override;
  int Save(const std::string& path, const CImgInf& model, bool showOptions, int process, int picture,
           int bank) override;
  // Runs the options dialog a save with these arguments would show, and writes nothing: the
  // settings the following save (without options) will use are final when it returns.
  int AskSaveOptions(const std::string& path, const CImgInf& model, int process, int picture, int bank);

  ProcessRef GetProcess(int index) const;
  int NextIndex(int kind, int previous) const;
  int CountOf(int kind) const;
  int FindBuiltinProcess(int32_t id) const;
  static bool CanSave(const CPiPrcInf& process, uint32_t caps);
  // What a saver keeps of a content with capability word `modelCaps`: its caps, less what its
  // current settings drop (a built-in saver that writes no transparency with them).
  uint32_t SaverKeptCaps(int processIndex, uint32_t modelCaps) const;
  // The files beside `target` that a saver may write besides it with its current settings
  // (a built-in export's side files); none for the others.
  std::vector<std::string> SaverSideFiles(int processIndex, const std::string& target) const;
  bool SaveLossText(const CImgInf& model, int processIndex, std::string& text) const;
  // Shows the path and the code's message; a file failure with a known cause other than damage
  // (a full disk, a missing folder, a permission, ...) and a picture beyond the image budget
  // show their own messages instead.
  void ShowError(const std::string& path, int code);
  // The message ShowError shows for a code after the last load or save.
  std::string ErrorText(int code) const;
  ProgressHook SetProgressHook(ProgressHook hook, void* context);
  void* ProgressHookContext() const { return m_hookContext; }
  // The host's progress function: nonzero to cancel.
  int Progress(int percent);

  int PluginCount() const { return int(m_plugins.size()); }
  CPlugin* Plugin(int i) const { return i >= 0 && i < PluginCount() ? m_plugins[size_t(i)].get() : nullptr; }
  const std::string& PluginFolder() const { return m_pluginFolder; }

  void SetMessageBox(IMessageBox* messages);
  IMessageBox* Messages() const { return m_messages; }
  void SetProgressIndicator(IProgressIndicator* indicator) { m_indicator = indicator; }
  IProgressIndicator* ProgressIndicator() const { return m_indicator; }
  // The window that owns the modules' dialogs and message boxes.
  QvpWindow* MainWindow() { return &m_window; }

  // Per-operation state, set at the start of every load and save.
  uint8_t m_header[QVP_HEADER_SIZE] = {};
  int m_showOptions = 0;
  bool m_optionsOnly = false;  // a save that stops after its options dialog
  int m_selectedSaver = -1;
  int m_pictureIndex = 0;
  int m_bankIndex = 0;
  int m_escapeCancels = 0;
  int m_currentIndex = -1;
  int m_allCount = 0;
  int m_loadCount = 0;
  int m_saveCount = 0;
  // errno behind the last load's or save's PIRC_FILE result, 0 when none is known, and
  // whether it came from a save (a missing folder) or a load (a missing file).
  int m_lastFileError = 0;
  bool m_lastWasSave = false;
  // The size of a picture the last load refused for the image budget (PIRC_MEMORY); -1 none.
  int64_t m_tooLargeWidth = -1;
  int64_t m_tooLargeHeight = -1;

 private:
  void CountProcesses();
  int TryLoad(int index, const std::string& path, CImgInf& model);
  // Reads the file's first bytes into the header: PIRC_FILE for a file that cannot be opened
  // or read, is empty or is not a regular file.
  int ReadHeader(const std::string& path);
  static int WindowMessageBox(void* context, const char* text, const char* caption, uint32_t style);

  std::string m_pluginFolder;
  std::vector<std::unique_ptr<CPlugin>> m_plugins;
  IMessageBox* m_messages = nullptr;
  IProgressIndicator* m_indicator = nullptr;
  ProgressHook m_hook = nullptr;
  void* m_hookContext = nullptr;
  QvpWindow m_window{};
};

// The save-loss warning text for a set of lost capability bits (empty when nothing is lost).
std::string SaveLossMessage(uint32_t lost);
