// BatchProgressDialog "一括変換中": runs one batch conversion on a worker thread while it shows
// the status line with the overall bar, the current line with the per-file bar, the log and
// the error count. "中止" stops the run at its next check (a file being written is finished or
// not written at all); at the end the button becomes "閉じる".
#pragma once

#include <QDialog>
#include <QPoint>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "batch/batch_runner.h"
#include "formats/builtin_plugin.h"

class AppContext;
class BatCnvPrm;
class CPluginMng;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

class BatchProgressDialog : public QDialog {
  Q_OBJECT
 public:
  // Opens the common palette of a "共通パレットの作成" run as a document; false with the failure
  // text when it cannot. Called on the interface thread.
  using PaletteSink =
      std::function<bool(const std::string& title, const CImgInf& palette, std::string& failure)>;

  struct Options {
    // Run from a batch list: the dialog closes by itself at the end, without a message box.
    bool listMode = false;
    bool firstInList = true;
    // Where the previous dialog of a list stood; the dialog opens there unless it is the
    // first, and leaves its own position there when it closes.
    QPoint* placement = nullptr;
    PaletteSink palette;
    // Files no output or log may land on (the settings files of a list).
    std::vector<std::string> protectedFiles;
    // The user confirmed converting in place: each input may be replaced by its own result.
    bool replaceInputs = false;
  };

  // `prm` is read when the run starts; the run works on a copy of it.
  BatchProgressDialog(AppContext& app, const BatCnvPrm& prm, Options options, QWidget* parent = nullptr);
  ~BatchProgressDialog() override;

  bool IsRunning() const { return m_thread.joinable() && !m_done; }
  bool IsDone() const { return m_done; }
  const BatchRunResult& Result() const { return m_result; }
  QString LogText() const;
  QString StatusText() const;
  QString ErrorCountText() const;
  QPushButton* Button() const { return m_button; }
  // Called on the worker with every log line before the interface sees it (tests hold the run
  // at a chosen line with it).
  void SetWorkerLogHook(std::function<void(const std::string&)> hook) { m_workerHook = std::move(hook); }

 signals:
  // A log line reached the log box.
  void lineLogged(const QString& line);
  // The run ended and the button reads "閉じる".
  void runEnded();

 protected:
  void showEvent(QShowEvent* event) override;
  void reject() override;
  void done(int result) override;

 private:
  class Observer;
  friend class Observer;

  void Start();
  void RequestAbort();
  // Takes what the worker left since the last call into the widgets.
  void Flush();
  void Finish();
  // Worker side: keeps a change for the next Flush and asks for one.
  void Post(const std::function<void()>& change);

  AppContext& m_app;
  const BatCnvPrm& m_source;
  Options m_options;
  BuiltinHost m_host;
  std::unique_ptr<CPluginMng> m_plugins;
  std::unique_ptr<BatCnvPrm> m_run;
  std::unique_ptr<Observer> m_observer;
  std::thread m_thread;
  std::atomic<bool> m_abort{false};
  // Set when the dialog goes while the run still works (the program is ending).
  std::atomic<bool> m_closing{false};
  bool m_started = false;
  bool m_done = false;
  BatchRunResult m_result;
  int m_paletteCounter = 0;
  std::function<void(const std::string&)> m_workerHook;

  // What the worker reported since the last Flush.
  std::mutex m_lock;
  bool m_flushPosted = false;
  std::vector<std::string> m_lines;
  std::string m_status;
  bool m_statusChanged = false;
  int m_overall = 0, m_perFile = 0, m_errors = 0;
  std::vector<std::string> m_warnings;

  QLabel* m_statusText;
  QProgressBar* m_overallBar;
  QLabel* m_currentText;
  QProgressBar* m_fileBar;
  QPlainTextEdit* m_log;
  QLabel* m_errorCount;
  QPushButton* m_button;
};

// Runs a batch with its progress dialog, modal; returns when the dialog has closed.
// `onDialog` sees the dialog before it opens (tests).
BatchRunResult RunBatch(QWidget* parent, AppContext& app, const BatCnvPrm& prm,
                        BatchProgressDialog::Options options,
                        const std::function<void(BatchProgressDialog&)>& onDialog = {});
