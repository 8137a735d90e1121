// The batch run: header, common-palette pass, per-file conversion, result and log. One thread
// runs the files in order, or several workers run them ahead while the calling thread writes
// their log lines in file order, so that the log and the outputs are those of one thread.
#include "batch/batch_runner.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "batch/bat_cnv_prm.h"
#include "batch/cnv_cmd.h"
#include "batch/file_enum.h"
#include "batch/rdct_run.h"
#include "formats/host_result.h"
#include "formats/plugin_manager.h"
#include "model/img_inf.h"
#include "reduce/col_rdct_engine.h"
#include "reduce/histogram.h"
#include "reduce/histogram_file.h"
#include "settings/prof_mng.h"
#include "settings/profile.h"

IBatchObserver::~IBatchObserver() = default;

namespace {

constexpr const char* kRule = "--------------------------------\r\n";
constexpr const char* kStopped = "一括変換を中止しました";
constexpr const char* kFailedRun = "エラーが発生したので処理を中止しました";
constexpr const char* kDirectRefused = "ダイレクトカラー減色では共通パレットが作れません";

std::string Quoted(const char* tag, const std::string& path) {
  return std::string(tag) + " \"" + path + "\"";
}

// Creates every missing folder of the chain that holds `file`.
bool MakeFolderChain(const std::string& file) {
  size_t pos = 0;
  while ((pos = file.find('/', pos + 1)) != std::string::npos) {
    const std::string folder = file.substr(0, pos);
    struct stat st {};
    if (stat(folder.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
      }
      continue;
    }
    if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  return true;
}

std::string WithoutExtension(const std::string& rel) {
  const size_t slash = rel.find_last_of('/');
  const size_t dot = rel.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return rel;
  return rel.substr(0, dot);
}

std::string JoinPath(const std::string& folder, const std::string& rel) {
  if (!folder.empty() && folder.back() == '/') return folder + rel;
  return folder + "/" + rel;
}

// Why a write to the log failed, in the words the user needs to find the fault.
std::string WriteFailureText(int error) {
  const char* text = FileErrorText(error, true);
  return text ? text : "書き込みに失敗しました";
}

// The log: every line to the observer and, when open, to the file with CR LF, flushed line by
// line so that a run that is killed or hangs leaves what it did on record. The first failure
// to write is reported once through the observer and marks the log failed.
class BatchLog {
 public:
  explicit BatchLog(IBatchObserver* obs) : m_obs(obs) {}
  ~BatchLog() { Close(); }
  bool Open(const std::string& path) {
    m_path = path;
    m_file = std::fopen(path.c_str(), "wb");
    if (!m_file) Failed(errno, "ログファイルを開けません");
    return m_file != nullptr;
  }
  void Close() {
    if (m_file && std::fclose(m_file) != 0) Failed(errno, "ログファイルに書き込めません");
    m_file = nullptr;
  }
  bool HasFailed() const { return m_failed; }
  void Line(const std::string& text) {
    Write(text + "\r\n");
    if (m_obs) m_obs->OnLog(text);
  }
  // A header piece, written as it is; the observer sees its lines.
  void Piece(const std::string& text) {
    Write(text);
    if (!m_obs) return;
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find("\r\n", start);
      if (end == std::string::npos) end = text.size();
      m_obs->OnLog(text.substr(start, end - start));
      start = end + 2;
    }
  }

 private:
  void Write(const std::string& bytes) {
    if (!m_file) return;
    if (std::fwrite(bytes.data(), 1, bytes.size(), m_file) != bytes.size() || std::fflush(m_file) != 0) {
      const int error = errno;
      std::fclose(m_file);
      m_file = nullptr;
      Failed(error, "ログファイルに書き込めません");
    }
  }
  void Failed(int error, const char* what) {
    if (m_failed) return;
    m_failed = true;
    if (m_obs) m_obs->OnWarning(std::string(what) + " (" + WriteFailureText(error) + ") \"" + m_path + "\"");
  }
  IBatchObserver* m_obs;
  FILE* m_file = nullptr;
  std::string m_path;
  bool m_failed = false;
};

// A file's identity on the disk (links followed); none when it does not exist.
struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator<(const FileId& o) const { return dev != o.dev ? dev < o.dev : ino < o.ino; }
  bool operator==(const FileId& o) const { return dev == o.dev && ino == o.ino; }
};
std::optional<FileId> IdOf(const std::string& path) {
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileId{st.st_dev, st.st_ino};
}

// What one file produced, for a worker that runs ahead of the log.
struct FileOutcome {
  std::vector<std::string> lines;  // after the "[読込]" line
  bool failed = false;
  int errors = 0;
  bool abort = false;
  // Common-palette pass.
  RdctHistograms histograms;
  bool alphaUsed = false;
  bool loaded = false;
  // With commitInOrder: the converted image and its output path, written by the log's thread.
  std::optional<CImgInf> pending;
  std::string pendingPath;
};

// A file's log lines: written at once by the thread that owns the log, or kept for it.
class FileLines {
 public:
  FileLines(BatchLog& log, bool live, FileOutcome& out) : m_log(log), m_live(live), m_out(out) {}
  void Line(const std::string& text) {
    if (m_live)
      m_log.Line(text);
    else
      m_out.lines.push_back(text);
  }
  FileOutcome Fail(const std::string& message) {
    m_out.failed = true;
    Line("[エラー] " + message);
    return m_out;
  }

 private:
  BatchLog& m_log;
  bool m_live;
  FileOutcome& m_out;
};

// A plug-in list and a command of one thread.
struct Worker {
  CPluginMng* mng = nullptr;
  CCnvCmd* cmd = nullptr;
  std::unique_ptr<CPluginMng> ownMng;
  std::unique_ptr<CCnvCmd> ownCmd;
};

class Runner {
 public:
  Runner(BatCnvPrm& prm, CPluginMng& mng, IBatchObserver* obs, const BatchRunOptions& opt)
      : m_prm(prm), m_mng(mng), m_obs(obs), m_opt(opt), m_log(obs) {}

  BatchRunResult Run();

 private:
  bool Aborting() { return m_abort.load() || (m_obs && m_obs->AbortRequested()); }
  void Status(const std::string& text) {
    if (m_obs) m_obs->OnStatus(text);
  }
  void Progress() {
    if (m_obs) m_obs->OnProgress(m_overall, m_perFile);
  }
  void SetOverall(int base, int span, int value) {
    m_overall = base + value * span / 100;
    Progress();
  }
  void SetPerFile(int value) {
    m_perFile = value < 0 ? 0 : (value > 100 ? 100 : value);
    Progress();
  }
  void CountError() {
    ++m_res.errors;
    if (m_obs) m_obs->OnErrors(m_res.errors);
  }
  void Error(const std::string& text) { m_log.Line("[エラー] " + text); }

  bool Preflight();
  bool LogLandsOnRunFile() const;
  void PlanOutputs();
  std::string OutputRel(const std::string& rel) const { return WithoutExtension(rel) + "." + m_outExt; }
  void Header();
  bool CommonPalettePass();
  bool AccumulateFiles();
  bool BuildCommonPalette();
  bool StageRefused(int type);
  void TakeShard();
  bool OnlyNamesMissing();
  bool MakePaletteWindow();
  bool ConvertFiles();
  void FileHead(size_t i);
  // Loads an input file; a failure counts as an error (a cancel also stops the run).
  int LoadInput(Worker& w, const std::string& rel, CImgInf& image, FileOutcome& out);
  FileOutcome ConvertOne(Worker& w, const std::string& rel, bool live);
  FileOutcome AccumulateOne(Worker& w, const std::string& rel, bool live);
  bool Emit(FileOutcome& out, bool palettePass);
  // Writes the output a worker left pending (with the log thread's plug-in list), or drops it
  // when the run is stopping.
  void CommitPending(Worker& w, FileOutcome& out);
  // Makes the output's folders and saves it; the failure text names the cause.
  int SaveOutput(Worker& w, const std::string& path, const CImgInf& image, std::string& failure);
  template <typename Fn>
  bool RunFiles(bool palettePass, Fn&& one);
  bool MakeWorkers(std::vector<Worker>& workers);
  int Jobs() const;

  static int HookProgress(CPluginMng*, void* context, int percent);

  BatCnvPrm& m_prm;
  CPluginMng& m_mng;
  IBatchObserver* m_obs;
  BatchRunOptions m_opt;
  BatchLog m_log;
  BatchRunResult m_res;
  std::vector<std::string> m_files;
  std::vector<std::string> m_skipped;
  // Inputs whose output may not be written, with the reason (read-only while files run).
  std::map<std::string, std::string> m_refused;
  std::string m_outExt;
  std::atomic<bool> m_abort{false};
  int m_overall = 0;
  int m_perFile = 0;
  int m_base = 0;
  int m_span = 100;
  RdctHistograms m_hist;
  uint64_t m_images = 0;
};

int Runner::HookProgress(CPluginMng*, void* context, int percent) {
  auto* self = static_cast<Runner*>(context);
  self->SetPerFile(percent);
  return self->Aborting() ? 1 : 0;
}

int Runner::Jobs() const {
  // Stopping at the first error is defined by the order of the files: one at a time.
  if (m_prm.m_bErrorAbort || !m_opt.makePlugins) return 1;
  return m_opt.jobs < 1 ? 1 : (m_opt.jobs > 64 ? 64 : m_opt.jobs);
}

bool Runner::Preflight() {
  // Empty folder settings would enumerate or write from the file-system root.
  if (m_prm.m_strInFolder.empty()) {
    CountError();
    Error("読込元フォルダが指定されていません");
    return false;
  }
  const bool makesPalette = m_prm.m_nType == CNVCMD_COL_RDCT_COM_PAL_MAKE;
  if (!makesPalette && m_prm.m_strOutFolder.empty()) {
    CountError();
    Error("保存先フォルダが指定されていません");
    return false;
  }
  if (m_prm.m_strInPatterns.empty()) {
    CountError();
    Error("読込形式のプラグインが見つかりません");
    return false;
  }
  if (!makesPalette && (m_prm.m_nOutFltrID < 0 || m_prm.m_strOutPatterns.empty())) {
    CountError();
    Error("保存形式のプラグインが見つかりません");
    return false;
  }
  return true;
}

void Runner::Header() {
  m_log.Piece(kRule);
  m_log.Piece("Quovex 一括変換\r\n");
  m_log.Piece(kRule);
  m_log.Piece("\r\n");
  m_log.Piece(std::string("変換動作 ： ") + m_prm.m_pCmd->GetName() + "\r\n\r\n");
  m_log.Piece("読込元フォルダ\r\n\"" + m_prm.m_strInFolder + "\"\r\n\r\n");
  m_log.Piece("保存先フォルダ\r\n\"" + m_prm.m_strOutFolder + "\"\r\n\r\n");
  m_log.Piece((m_opt.listMode ? std::string() : m_prm.m_strDescription) + "\r\n");
  m_log.Piece(kRule);
}

BatchRunResult Runner::Run() {
  SetOverall(0, 100, 0);
  if (!m_prm.m_pCmd) {
    m_res.resultText = "内部エラー";
    return m_res;
  }
  // One enumeration: the count and the list cannot disagree. It comes first, so that a log
  // that would land on one of the run's own files is refused before it is opened.
  const bool listed =
      !m_prm.m_strInFolder.empty() && EnumerateInputFiles(m_prm.m_strInFolder, m_prm.m_strInPatterns,
                                                          m_prm.m_bInSubFolder != 0, m_files, &m_skipped);
  bool logRefused = false;
  if (m_prm.m_bLogOut && !m_prm.m_strLogFile.empty()) {
    if (LogLandsOnRunFile()) {
      logRefused = true;
      const std::string text =
          "ログファイルが一括変換の読込ファイルか設定ファイルと同じため書き込みません \"" +
          m_prm.m_strLogFile + "\"";
      Status(text);
      if (m_obs) m_obs->OnWarning(text);
      m_res.logFailed = true;
    } else if (!m_log.Open(m_prm.m_strLogFile)) {
      Status("ログファイルを開けません: " + m_prm.m_strLogFile);
    }
  }
  Header();
  bool ok = Preflight();
  if (ok && logRefused) {
    CountError();
    Error("ログファイルの指定が正しくありません \"" + m_prm.m_strLogFile + "\"");
    ok = false;
  }
  // The palette step reads no input file: it may run where the input folder is not.
  if (ok && !listed && m_opt.stage != BatchStage::kPalette) {
    CountError();
    Error("読込元フォルダが見つかりません \"" + m_prm.m_strInFolder + "\"");
    ok = false;
  }
  if (!ok) m_files.clear();
  if (ok) {
    m_outExt = PatternExtension(m_prm.m_strOutPatterns);
    PlanOutputs();
    TakeShard();
  }
  m_res.total = int(m_files.size());
  const bool logsSkipped = m_opt.shardIndex == 0 && m_opt.only.empty() &&
                           m_opt.stage != BatchStage::kPalette && m_opt.stage != BatchStage::kApply;
  if (ok && logsSkipped) {
    for (const std::string& rel : m_skipped) {
      m_log.Line("");
      m_log.Line(Quoted("[スキップ]", rel) + " 通常のファイルではないため読み込みません");
    }
    m_res.skipped = int(m_skipped.size());
  }
  void* previousContext = m_mng.ProgressHookContext();
  const auto previous = m_mng.SetProgressHook(HookProgress, this);
  const int type = m_prm.m_nType;
  if (ok && StageRefused(type)) ok = false;
  if (ok && !m_opt.only.empty() && m_opt.shardCount == 1 && OnlyNamesMissing()) ok = false;
  if (ok && m_opt.stage == BatchStage::kHistograms) {
    ok = AccumulateFiles();
  } else if (ok && m_opt.stage == BatchStage::kPalette) {
    ok = BuildCommonPalette();
  } else if (ok && m_opt.stage == BatchStage::kApply) {
    std::memcpy(m_res.commonPalette, m_opt.palette->entries, sizeof m_res.commonPalette);
    m_res.alphaSeen = m_opt.palette->alphaSeen;
    m_res.commonColours = ColRdctPrmOf(*m_prm.m_pCmd)->m_nOutColNum;
    m_res.hasCommonPalette = true;
    ok = ConvertFiles();
  } else if (ok) {
    if (type == CNVCMD_COL_RDCT_COM_PAL || type == CNVCMD_COL_RDCT_COM_PAL_MAKE) {
      ok = CommonPalettePass();
      if (ok) {
        const int share = type == CNVCMD_COL_RDCT_COM_PAL ? 50 : m_res.total * 100 / (m_res.total + 1);
        m_base = share;
        m_span = 100 - share;
      }
    }
    if (ok) ok = type == CNVCMD_COL_RDCT_COM_PAL_MAKE ? MakePaletteWindow() : ConvertFiles();
  }
  m_mng.SetProgressHook(previous, previousContext);
  if (ok) SetOverall(0, 100, 100);
  m_res.ok = ok;
  m_res.aborted = !ok && Aborting();
  m_res.resultText = BatchResultText(ok, m_res.aborted, m_res.errors);
  m_log.Line("\r\n一括変換終了\r\n");
  m_log.Line(m_res.resultText);
  m_log.Close();
  if (m_log.HasFailed()) m_res.logFailed = true;
  return m_res;
}

bool Runner::LogLandsOnRunFile() const {
  const std::optional<FileId> log = IdOf(m_prm.m_strLogFile);
  if (!log) return false;  // a new file cannot be any of them
  for (const std::string& f : m_opt.protectedFiles)
    if (IdOf(f) == log) return true;
  for (const std::string& rel : m_files)
    if (IdOf(JoinPath(m_prm.m_strInFolder, rel)) == log) return true;
  return false;
}

void Runner::TakeShard() {
  size_t first = 0, last = 0;
  ShardRange(m_files.size(), m_opt.shardIndex, m_opt.shardCount, first, last);
  m_files = std::vector<std::string>(m_files.begin() + std::ptrdiff_t(first),
                                     m_files.begin() + std::ptrdiff_t(last));
  if (m_opt.only.empty()) return;
  std::vector<std::string> kept;
  for (const std::string& rel : m_files)
    if (std::find(m_opt.only.begin(), m_opt.only.end(), rel) != m_opt.only.end()) kept.push_back(rel);
  m_files.swap(kept);
}

// Names asked for with `only` that the list does not hold.
bool Runner::OnlyNamesMissing() {
  bool missing = false;
  for (const std::string& rel : m_opt.only) {
    if (std::find(m_files.begin(), m_files.end(), rel) != m_files.end()) continue;
    if (!missing) m_log.Line("");
    missing = true;
    CountError();
    Error("読込元フォルダの対象ファイルにありません \"" + rel + "\"");
  }
  return missing;
}

// A step that does not fit the command: a part of a common-palette run needs the palette made
// from every file, and the palette steps need a common-palette command.
bool Runner::StageRefused(int type) {
  const bool common = type == CNVCMD_COL_RDCT_COM_PAL || type == CNVCMD_COL_RDCT_COM_PAL_MAKE;
  bool refused = false;
  switch (m_opt.stage) {
    case BatchStage::kWhole: refused = common && m_opt.shardCount > 1; break;
    case BatchStage::kHistograms:
    case BatchStage::kPalette: refused = !common || !m_opt.histograms; break;
    case BatchStage::kApply: refused = type != CNVCMD_COL_RDCT_COM_PAL || !m_opt.palette; break;
  }
  if (!refused) return false;
  CountError();
  Error(common ? "共通パレットは全ファイルから作成してから分割して変換してください"
               : "共通パレットを使う変換動作ではありません");
  return true;
}

// Decides, before any file is converted, which outputs may not be written: one that would
// land on an input of the run (unless it replaces its own input and the user asked for that),
// on the settings file, the list or the log, or on a name an earlier input already maps to.
// The side files a saver writes beside an output (an export's palette and tile map) count as
// outputs of their file. Deciding in file order up front keeps the outcome the same however
// many files run at once.
void Runner::PlanOutputs() {
  m_refused.clear();
  if (m_prm.m_nType == CNVCMD_COL_RDCT_COM_PAL_MAKE) return;
  std::map<FileId, size_t> inputs;
  for (size_t i = 0; i < m_files.size(); ++i)
    if (const auto id = IdOf(JoinPath(m_prm.m_strInFolder, m_files[i]))) inputs.emplace(*id, i);
  std::vector<FileId> guarded;
  for (const std::string& f : m_opt.protectedFiles)
    if (const auto id = IdOf(f)) guarded.push_back(*id);
  if (m_prm.m_bLogOut && !m_prm.m_strLogFile.empty())
    if (const auto id = IdOf(m_prm.m_strLogFile)) guarded.push_back(*id);
  std::map<std::string, size_t> claimed;
  for (size_t i = 0; i < m_files.size(); ++i) {
    const std::string& rel = m_files[i];
    std::vector<std::string> paths = {JoinPath(m_prm.m_strOutFolder, OutputRel(rel))};
    for (std::string& side : m_mng.SaverSideFiles(m_prm.m_nOutFltrID, paths[0])) paths.push_back(std::move(side));
    std::string refusal;
    for (size_t k = 0; k < paths.size() && refusal.empty(); ++k) {
      const auto [first, fresh] = claimed.emplace(paths[k], i);
      if (!fresh)
        refusal = "保存先が先に読み込んだファイルの保存先と同じため保存しません \"" + m_files[first->second] + "\"";
    }
    for (size_t k = 0; k < paths.size() && refusal.empty(); ++k) {
      const std::optional<FileId> id = IdOf(paths[k]);
      if (!id) continue;
      if (std::find(guarded.begin(), guarded.end(), *id) != guarded.end()) {
        refusal = "保存先が一括変換の設定ファイルかログファイルと同じため保存しません";
        break;
      }
      const auto input = inputs.find(*id);
      if (input == inputs.end()) continue;
      if (input->second != i || k > 0)
        refusal = "保存先が別の読込ファイルと同じため保存しません \"" + m_files[input->second] + "\"";
      else if (!m_opt.replaceInputs)
        refusal =
            "保存先が読込ファイルと同じため保存しません（読込ファイルを置き換えるには置き換えを指定してください"
            "）";
    }
    if (!refusal.empty()) m_refused[rel] = std::move(refusal);
  }
}

bool Runner::MakeWorkers(std::vector<Worker>& workers) {
  const int jobs = Jobs();
  workers.resize(size_t(jobs));
  workers[0].mng = &m_mng;
  workers[0].cmd = m_prm.m_pCmd.get();
  if (jobs == 1) return true;
  // Each extra worker gets its own plug-in list and a command with the same parameters.
  CProfMng tree;
  CProfile prof(&tree.Root());
  m_prm.m_pCmd->Save(prof, "Cmd");
  for (int j = 1; j < jobs; ++j) {
    Worker& w = workers[size_t(j)];
    w.ownMng = m_opt.makePlugins();
    CnvCmdEnv env = m_prm.m_pCmd->Env();
    if (!w.ownMng) return false;
    env.plugins = w.ownMng.get();
    env.io = w.ownMng.get();
    w.ownCmd = CreateCnvCmd(m_prm.m_nType, env);
    if (!w.ownCmd) return false;
    w.ownCmd->Load(prof, "Cmd");
    if (CColRdctPrm* src = ColRdctPrmOf(*m_prm.m_pCmd)) *ColRdctPrmOf(*w.ownCmd) = *src;
    w.mng = w.ownMng.get();
    w.cmd = w.ownCmd.get();
    w.mng->SetProgressHook(
        [](CPluginMng*, void* context, int) { return static_cast<Runner*>(context)->Aborting() ? 1 : 0; },
        this);
  }
  return true;
}

void Runner::FileHead(size_t i) {
  m_log.Line("");
  ++m_res.processed;
  SetOverall(m_base, m_span, m_res.processed * 100 / (m_res.total + 1));
  char status[96];
  std::snprintf(status, sizeof status, "全 %d 個中の %d 個目を処理", m_res.total, m_res.processed);
  Status(status);
  SetPerFile(0);
  m_log.Line(Quoted("[読込]", m_files[i]));
}

// Emits the lines of a finished file and applies its counts; false stops the run.
bool Runner::Emit(FileOutcome& out, bool palettePass) {
  for (const std::string& line : out.lines) m_log.Line(line);
  for (int k = 0; k < out.errors; ++k) CountError();
  if (out.abort) m_abort.store(true);
  if (palettePass && out.loaded) {
    for (int g = 0; g < kGroupCount; ++g) MergeHistogram(m_hist[size_t(g)], out.histograms[size_t(g)]);
    ++m_images;
    if (out.alphaUsed) m_res.alphaSeen = true;
  }
  if (!out.failed) return true;
  if (palettePass && out.abort) return false;
  return !(m_prm.m_bErrorAbort || m_abort.load());
}

template <typename Fn>
bool Runner::RunFiles(bool palettePass, Fn&& one) {
  std::vector<Worker> workers;
  if (!MakeWorkers(workers)) {
    CountError();
    Error(kFailedRun);
    return false;
  }
  const size_t n = m_files.size();
  if (workers.size() == 1) {
    for (size_t i = 0; i < n; ++i) {
      if (palettePass) {
        m_log.Line("");
        SetPerFile(0);
        m_log.Line(Quoted("[読込]", m_files[i]));
        SetOverall(0, m_base, int(i * 100 / n));
      } else {
        FileHead(i);
      }
      FileOutcome out = one(workers[0], m_files[i], true);
      if (!Emit(out, palettePass)) return false;
    }
    return true;
  }
  // Workers take files in order and run ahead; this thread writes each file's lines when the
  // files before it are written.
  std::vector<std::optional<FileOutcome>> done(n);
  std::mutex lock;
  std::condition_variable ready;
  std::atomic<size_t> next{0};
  std::atomic<bool> stop{false};
  // Files handed to the log so far; with pending outputs the workers stay close behind it, so
  // that few converted images wait in memory.
  size_t emitted = 0;
  const size_t ahead = 2 * workers.size();
  std::vector<std::thread> threads;
  for (size_t j = 1; j < workers.size(); ++j) {
    threads.emplace_back([&, j] {
      for (;;) {
        const size_t i = next.fetch_add(1);
        if (i >= n) break;
        if (m_opt.commitInOrder) {
          std::unique_lock<std::mutex> guard(lock);
          ready.wait(guard, [&] { return i < emitted + ahead || stop.load(); });
        }
        FileOutcome out;
        if (stop.load() || Aborting()) {
          out.failed = true;
          out.abort = true;
          out.lines.push_back(std::string("[エラー] ") + kStopped);
        } else {
          out = one(workers[j], m_files[i], false);
        }
        std::lock_guard<std::mutex> guard(lock);
        done[i] = std::move(out);
        ready.notify_all();
      }
    });
  }
  bool ok = true;
  for (size_t i = 0; i < n; ++i) {
    if (palettePass) {
      m_log.Line("");
      m_log.Line(Quoted("[読込]", m_files[i]));
      SetOverall(0, m_base, int(i * 100 / n));
    } else {
      FileHead(i);
    }
    std::unique_lock<std::mutex> guard(lock);
    ready.wait(guard, [&] { return done[i].has_value(); });
    FileOutcome out = std::move(*done[i]);
    done[i].reset();
    guard.unlock();
    if (out.pending) {
      // The file's lines up to its "[保存]" line first: a stop asked for while they are shown
      // still keeps its output from being written.
      for (const std::string& line : out.lines) m_log.Line(line);
      out.lines.clear();
      CommitPending(workers[0], out);
    }
    {
      std::lock_guard<std::mutex> g(lock);
      emitted = i + 1;
    }
    ready.notify_all();
    if (!Emit(out, palettePass)) {
      ok = false;
      stop.store(true);
      break;
    }
  }
  {
    std::lock_guard<std::mutex> g(lock);
    stop.store(true);
  }
  ready.notify_all();
  for (auto& t : threads) t.join();
  return ok;
}

void Runner::CommitPending(Worker& w, FileOutcome& out) {
  if (!out.pending) return;
  CImgInf image = std::move(*out.pending);
  out.pending.reset();
  if (Aborting()) {
    out.failed = true;
    out.abort = true;
    out.lines.push_back(std::string("[エラー] ") + kStopped);
    return;
  }
  std::string failure;
  const int rc = SaveOutput(w, out.pendingPath, image, failure);
  if (rc == PIRC_OK) return;
  out.failed = true;
  out.errors += 1;
  out.abort = rc == PIRC_CANCEL;
  out.lines.push_back("[エラー] " + failure);
}

int Runner::SaveOutput(Worker& w, const std::string& path, const CImgInf& image, std::string& failure) {
  if (!MakeFolderChain(path)) {
    const char* cause = FileErrorText(errno, true);
    failure =
        std::string("保存先のフォルダを作成できません") + (cause ? std::string(" (") + cause + ")" : "");
    return PIRC_FILE;
  }
  const int rc = w.mng->Save(path, image, false, m_prm.m_nOutFltrID, 0, 0);
  if (rc != PIRC_OK) failure = w.mng->ErrorText(rc);
  return rc;
}

int Runner::LoadInput(Worker& w, const std::string& rel, CImgInf& image, FileOutcome& out) {
  const int rc = w.mng->Load(JoinPath(m_prm.m_strInFolder, rel), image, false, m_prm.m_nInFltrID);
  if (rc != PIRC_OK) {
    out.errors = 1;
    out.abort = rc == PIRC_CANCEL;
  }
  return rc;
}

FileOutcome Runner::ConvertOne(Worker& w, const std::string& rel, bool live) {
  FileOutcome out;
  FileLines lines(m_log, live, out);
  auto line = [&](const std::string& text) { lines.Line(text); };
  auto fail = [&](const std::string& message) { return lines.Fail(message); };
  if (Aborting()) {
    out.abort = true;
    return fail(kStopped);
  }
  if (const auto refused = m_refused.find(rel); refused != m_refused.end()) {
    line(Quoted("[保存]", OutputRel(rel)));
    out.errors = 1;
    return fail(refused->second);
  }
  CImgInf image;
  int rc = LoadInput(w, rel, image, out);
  if (rc != PIRC_OK) return fail(w.mng->ErrorText(rc));
  if (m_res.alphaSeen && !image.HasAlpha()) image.AlphaOn(true);
  CCnvCmd& cmd = *w.cmd;
  line(Quoted(("[" + std::string(cmd.GetName()) + "]").c_str(), rel));
  if (m_prm.m_nType == CNVCMD_COL_RDCT_COM_PAL) {
    CColRdctPrm& prm = *ColRdctPrmOf(cmd);
    std::memcpy(prm.m_aFixPal, m_res.commonPalette, sizeof prm.m_aFixPal);
    prm.m_nFixPalColNum = prm.m_nOutColNum;
    prm.m_dwFlags |= CRF_FIXPAL;
  }
  cmd.m_pImage = &image;
  cmd.m_nBank = 0;
  cmd.m_nLevel = 100;
  struct Ctx {
    Runner* self;
    bool live;
  } ctx{this, live};
  const int result = cmd.Execute(
      [](int percent, intptr_t, void* data) {
        auto* c = static_cast<Ctx*>(data);
        if (c->live) c->self->SetPerFile(percent);
        return c->self->Aborting() ? 1 : 0;
      },
      0, &ctx);
  cmd.m_pImage = nullptr;
  if (result != CNVRC_OK) {
    out.errors = 1;
    out.abort = result == CNVRC_ABORTED;
    return fail(cmd.GetMessage());
  }
  if (!cmd.GetMessage().empty()) line(cmd.GetMessage());
  if (live) SetPerFile(0);
  const std::string outRel = OutputRel(rel);
  line(Quoted("[保存]", outRel));
  if (Aborting()) {
    out.abort = true;
    return fail(kStopped);
  }
  const std::string outPath = JoinPath(m_prm.m_strOutFolder, outRel);
  if (!live && m_opt.commitInOrder) {
    out.pending = std::move(image);
    out.pendingPath = outPath;
    return out;
  }
  std::string failure;
  rc = SaveOutput(w, outPath, image, failure);
  if (rc != PIRC_OK) {
    out.errors = 1;
    out.abort = rc == PIRC_CANCEL;
    return fail(failure);
  }
  return out;
}

FileOutcome Runner::AccumulateOne(Worker& w, const std::string& rel, bool live) {
  FileOutcome out;
  FileLines lines(m_log, live, out);
  auto line = [&](const std::string& text) { lines.Line(text); };
  auto fail = [&](const std::string& message) { return lines.Fail(message); };
  if (Aborting()) {
    out.abort = true;
    out.errors = 1;
    return fail(kStopped);
  }
  CImgInf image;
  const int rc = LoadInput(w, rel, image, out);
  if (rc != PIRC_OK) return fail(w.mng->ErrorText(rc));
  line(Quoted("[ヒストグラム作成]", rel));
  // Each file's histogram stands alone and is merged in file order, so the sums do not depend
  // on how many files ran at once.
  CColRdctEngine engine(w.mng);
  engine.InitForAccumulate(*ColRdctPrmOf(*w.cmd), &image, 0, &out.histograms);
  int error = engine.Start() ? WaitForEngine(engine,
                                             [&](int p) {
                                               if (live) SetPerFile(p);
                                               return Aborting() ? 1 : 0;
                                             })
                             : engine.Error();
  if (error != RDCTERR_NONE) {
    out.errors = 1;
    out.abort = error == RDCTERR_CANCELLED;
    out.histograms = {};
    return fail(CColRdctEngine::ErrorText(error));
  }
  out.loaded = true;
  out.alphaUsed = engine.AlphaInUse();
  return out;
}

bool Runner::CommonPalettePass() { return AccumulateFiles() && BuildCommonPalette(); }

// The first pass: every file's histograms, merged in file order.
bool Runner::AccumulateFiles() {
  CColRdctPrm& prm = *ColRdctPrmOf(*m_prm.m_pCmd);
  if (prm.IsDirectColour()) {
    CountError();
    Error(kDirectRefused);
    return false;
  }
  Status("共通パレットを構築");
  m_base = m_opt.stage == BatchStage::kHistograms
               ? 100
               : (m_prm.m_nType == CNVCMD_COL_RDCT_COM_PAL ? 50 : m_res.total * 100 / (m_res.total + 1));
  m_hist = {};
  m_images = 0;
  m_res.alphaSeen = false;
  if (!RunFiles(true,
                [this](Worker& w, const std::string& rel, bool live) { return AccumulateOne(w, rel, live); }))
    return false;
  if (m_opt.stage == BatchStage::kHistograms) {
    CommonHistograms& out = *m_opt.histograms;
    out.groups = std::move(m_hist);
    out.alphaSeen = m_res.alphaSeen;
    out.images = m_images;
    out.settingsKey = ReductionSettingsKey(prm);
  }
  return true;
}

// The second pass: the palette from the accumulated histograms.
bool Runner::BuildCommonPalette() {
  CColRdctPrm& prm = *ColRdctPrmOf(*m_prm.m_pCmd);
  if (m_opt.stage == BatchStage::kPalette) {
    if (prm.IsDirectColour()) {
      CountError();
      Error(kDirectRefused);
      return false;
    }
    Status("共通パレットを構築");
    if (m_opt.histograms->settingsKey != ReductionSettingsKey(prm)) {
      CountError();
      Error("ヒストグラムがこの一括変換とは違う減色設定で作られています");
      return false;
    }
    m_hist = m_opt.histograms->groups;
    m_res.alphaSeen = m_opt.histograms->alphaSeen;
  }
  m_log.Line("[共通パレット構築]");
  CColRdctEngine engine(&m_mng);
  engine.InitForPalette(prm, m_res.alphaSeen, &m_hist);
  engine.SetRunOptions(m_prm.m_pCmd->Env().rdctRun);
  const int error = engine.Start() ? WaitForEngine(engine,
                                                   [&](int p) {
                                                     SetPerFile(p);
                                                     return Aborting() ? 1 : 0;
                                                   })
                                   : engine.Error();
  if (error != RDCTERR_NONE) {
    CountError();
    if (error == RDCTERR_CANCELLED) m_abort.store(true);
    Error(CColRdctEngine::ErrorText(error));
    return false;
  }
  std::memcpy(m_res.commonPalette, engine.Palette(), sizeof m_res.commonPalette);
  m_res.commonColours = prm.m_nOutColNum;
  m_res.hasCommonPalette = true;
  return true;
}

bool Runner::MakePaletteWindow() {
  int counter = 0;
  int& n = m_opt.paletteCounter ? *m_opt.paletteCounter : counter;
  ++n;
  const std::string title = "共通パレット" + std::to_string(n);
  m_log.Line("");
  m_log.Line("[共通パレットのウィンドウを作成] " + title);
  CImgInf palette;
  bool ok = palette.SetPalNum(1) >= 0 && palette.Pal(0) && palette.Pal(0)->Create(m_res.commonColours) != 0;
  std::string failure = kFailedRun;
  if (ok) {
    for (int i = 0; i < m_res.commonColours; ++i) palette.Pal(0)->m_pCol[i] = m_res.commonPalette[i];
    palette.SetAlphaFlag(m_res.alphaSeen);
    ok = !m_obs || m_obs->OnCommonPalette(title, palette, failure);
  }
  if (!ok) {
    CountError();
    Error(failure);
  }
  return ok;
}

bool Runner::ConvertFiles() {
  return RunFiles(false,
                  [this](Worker& w, const std::string& rel, bool live) { return ConvertOne(w, rel, live); });
}

}  // namespace

void ShardRange(size_t total, int index, int count, size_t& first, size_t& last) {
  if (count < 1 || index < 0 || index >= count) {
    first = last = 0;
    return;
  }
  // total * index fits: lists are far below 2^32 entries and parts below 2^16.
  first = size_t(uint64_t(total) * uint64_t(index) / uint64_t(count));
  last = size_t(uint64_t(total) * uint64_t(index + 1) / uint64_t(count));
}

std::string BatchResultText(bool ok, bool aborted, int errors) {
  if (ok && errors == 0) return "正常に終了しました";
  if (ok) {
    char text[64];
    std::snprintf(text, sizeof text, "% d個のエラーがありました", errors);
    return text;
  }
  return aborted ? "ユーザーによりキャンセルされました" : kFailedRun;
}

BatchRunResult RunBatchConversion(BatCnvPrm& prm, CPluginMng& mng, IBatchObserver* observer,
                                  const BatchRunOptions& options) {
  Runner runner(prm, mng, observer, options);
  return runner.Run();
}
