// The batch progress dialog: the run goes to a worker thread with a plug-in list of its own
// (plug-in calls are not re-entrant, and the program's list reports to the main window's
// status bar), and the worker's reports reach the widgets through queued calls, gathered so
// that a burst of progress reports costs one update.
#include "app/batch/batch_progress_dialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <thread>

#include "app/frame/app_context.h"
#include "batch/bat_cnv_prm.h"
#include "batch/cnv_cmd.h"
#include "batch/file_size_limit.h"
#include "formats/builtin_table.h"
#include "formats/plugin_manager.h"
#include "platform/message_box.h"
#include "reduce/col_rdct_prm.h"
#include "settings/prof_mng.h"
#include "settings/profile.h"

namespace {

constexpr int kStartDelayMs = 200;
// The log box keeps this many lines; the log file keeps them all.
constexpr int kLogLines = 20000;

// Hands the settings of the filter `id` of the program's list to the same filter of `to`.
void CopyFilterSettings(CPluginMng& from, CPluginMng& to, int id) {
  const ProcessRef src = from.GetProcess(id), dst = to.GetProcess(id);
  if (!src || !dst) return;
  CProfMng tree;
  CProfSect* sect = tree.Root().GetSect("Filter");
  if (sect && src.plugin->SettingSet(src.process, sect) == QVP_OK) dst.plugin->SettingGet(dst.process, sect);
}

// A copy of the batch whose command works with the worker's plug-in list and the pen colour of
// this moment.
std::unique_ptr<BatCnvPrm> RunCopy(const BatCnvPrm& src, CPluginMng& plugins, RGBA pen) {
  CnvCmdEnv env = src.Env();
  env.plugins = &plugins;
  env.io = &plugins;
  env.penColour = pen;
  // The run never changes the program's current reduction settings.
  env.currentRdct = nullptr;
  auto run = std::make_unique<BatCnvPrm>(env);
  run->m_nType = src.m_nType;
  run->m_nInFltrID = src.m_nInFltrID;
  run->m_strInFltrName = src.m_strInFltrName;
  run->m_strInFolder = src.m_strInFolder;
  run->m_bInSubFolder = src.m_bInSubFolder;
  run->m_nOutFltrID = src.m_nOutFltrID;
  run->m_strOutFltrName = src.m_strOutFltrName;
  run->m_strOutFolder = src.m_strOutFolder;
  run->m_bLogOut = src.m_bLogOut;
  run->m_strLogFile = src.m_strLogFile;
  run->m_bErrorAbort = src.m_bErrorAbort;
  run->m_strDescription = src.m_strDescription;
  run->ResolveFilters(plugins);
  if (!src.m_pCmd || !run->SetType(src.m_pCmd->Type())) return run;
  CProfMng tree;
  CProfile prof(&tree.Root());
  src.m_pCmd->Save(prof, "Cmd");
  run->m_pCmd->Load(prof, "Cmd");
  CCnvCmd& from = const_cast<CCnvCmd&>(*src.m_pCmd);
  if (const CColRdctPrm* prm = ColRdctPrmOf(from)) *ColRdctPrmOf(*run->m_pCmd) = *prm;
  if (const FSzLmCrdOpt* opt = FileSizeOptOf(from)) *FileSizeOptOf(*run->m_pCmd) = *opt;
  return run;
}

}  // namespace

// The runner's reports, on the worker thread.
class BatchProgressDialog::Observer : public IBatchObserver {
 public:
  explicit Observer(BatchProgressDialog& dlg) : m_dlg(dlg) {}
  void OnStatus(const std::string& text) override {
    m_dlg.Post([&, text] {
      m_dlg.m_status = text;
      m_dlg.m_statusChanged = true;
    });
  }
  void OnLog(const std::string& line) override {
    m_dlg.Post([&, line] { m_dlg.m_lines.push_back(line); });
    if (m_dlg.m_workerHook) m_dlg.m_workerHook(line);
  }
  void OnProgress(int overall, int perFile) override {
    m_dlg.Post([&, overall, perFile] {
      m_dlg.m_overall = overall;
      m_dlg.m_perFile = perFile;
    });
  }
  void OnErrors(int count) override {
    m_dlg.Post([&, count] { m_dlg.m_errors = count; });
  }
  void OnWarning(const std::string& text) override {
    m_dlg.Post([&, text] { m_dlg.m_warnings.push_back(text); });
  }
  bool AbortRequested() override { return m_dlg.m_abort.load(); }
  bool OnCommonPalette(const std::string& title, CImgInf& palette, std::string& failure) override {
    if (!m_dlg.m_options.palette) return true;
    // The document and its window are made on the interface thread; the run waits for them,
    // or gives up when the dialog is being destroyed (its queued call is then never made).
    std::mutex lock;
    std::condition_variable doneCv;
    bool done = false, ok = false;
    QMetaObject::invokeMethod(
        &m_dlg,
        [&] {
          const bool made = m_dlg.m_options.palette(title, palette, failure);
          std::lock_guard<std::mutex> guard(lock);
          ok = made;
          done = true;
          doneCv.notify_one();
        },
        Qt::QueuedConnection);
    std::unique_lock<std::mutex> guard(lock);
    while (!done && !m_dlg.m_closing.load()) doneCv.wait_for(guard, std::chrono::milliseconds(50));
    if (!done) failure = "新しいウィンドウを作成できませんでした";
    return done && ok;
  }

 private:
  BatchProgressDialog& m_dlg;
};

BatchProgressDialog::BatchProgressDialog(AppContext& app, const BatCnvPrm& prm, Options options,
                                         QWidget* parent)
    : QDialog(parent), m_app(app), m_source(prm), m_options(std::move(options)) {
  setWindowTitle(QStringLiteral("一括変換中"));
  setModal(true);
  m_host.profile = &app.Profile();

  m_statusText = new QLabel(this);
  m_overallBar = new QProgressBar(this);
  m_currentText = new QLabel(this);
  m_fileBar = new QProgressBar(this);
  for (QLabel* l : {m_statusText, m_currentText}) {
    l->setMinimumWidth(420);
    l->setTextFormat(Qt::PlainText);
    // A long path is cut at the edge rather than widening the dialog past the screen.
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  }
  for (QProgressBar* b : {m_overallBar, m_fileBar}) {
    b->setRange(0, 100);
    b->setValue(0);
  }
  auto* logBox = new QGroupBox(QStringLiteral("ログ"), this);
  m_log = new QPlainTextEdit(logBox);
  m_log->setReadOnly(true);
  m_log->setLineWrapMode(QPlainTextEdit::NoWrap);
  m_log->setMaximumBlockCount(kLogLines);
  m_log->setMinimumHeight(180);
  auto* logLayout = new QVBoxLayout(logBox);
  logLayout->addWidget(m_log);

  m_errorCount = new QLabel(QStringLiteral("0"), this);
  m_button = new QPushButton(QStringLiteral("中止"), this);
  connect(m_button, &QPushButton::clicked, this, [this] {
    if (m_done)
      accept();
    else
      RequestAbort();
  });

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(new QLabel(QStringLiteral("エラー数："), this));
  bottom->addWidget(m_errorCount);
  bottom->addStretch(1);
  bottom->addWidget(m_button);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_statusText);
  layout->addWidget(m_overallBar);
  layout->addWidget(m_currentText);
  layout->addWidget(m_fileBar);
  layout->addWidget(logBox, 1);
  layout->addLayout(bottom);
  resize(560, 420);
}

BatchProgressDialog::~BatchProgressDialog() {
  if (m_thread.joinable()) {
    m_closing.store(true);
    m_abort.store(true);
    m_thread.join();
  }
}

QString BatchProgressDialog::LogText() const { return m_log->toPlainText(); }
QString BatchProgressDialog::StatusText() const { return m_statusText->text(); }
QString BatchProgressDialog::ErrorCountText() const { return m_errorCount->text(); }

void BatchProgressDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (m_started) return;
  m_started = true;
  if (m_options.placement && !m_options.firstInList && !m_options.placement->isNull())
    move(*m_options.placement);
  QTimer::singleShot(kStartDelayMs, this, &BatchProgressDialog::Start);
}

void BatchProgressDialog::Start() {
  m_plugins = std::make_unique<CPluginMng>(m_app.Paths().pluginFolder, nullptr);
  m_plugins->Scan(BuiltinPlugins(), &m_host);
  // The filters keep the settings they have in the program (a loaded batch file gave them).
  CopyFilterSettings(m_app.Plugins(), *m_plugins, m_source.m_nInFltrID);
  CopyFilterSettings(m_app.Plugins(), *m_plugins, m_source.m_nOutFltrID);
  m_run = RunCopy(m_source, *m_plugins, m_app.Tools().pen);
  m_observer = std::make_unique<Observer>(*this);
  m_paletteCounter = m_app.CommonPaletteCount();
  m_thread = std::thread([this] {
    BatchRunOptions options;
    options.listMode = m_options.listMode;
    options.protectedFiles = m_options.protectedFiles;
    options.replaceInputs = m_options.replaceInputs;
    // Several files at once, as the command line runs them; the outputs are written in file
    // order as the log reaches them, so a stop request ends the run after the file in hand
    // and the log and the outputs agree (the files converted ahead are dropped).
    const unsigned cores = std::thread::hardware_concurrency();
    options.jobs = int(std::clamp(cores, 1u, 16u));
    options.commitInOrder = true;
    options.makePlugins = [this] {
      auto mng = std::make_unique<CPluginMng>(m_app.Paths().pluginFolder, nullptr);
      mng->Scan(BuiltinPlugins(), &m_host);
      CopyFilterSettings(*m_plugins, *mng, m_source.m_nInFltrID);
      CopyFilterSettings(*m_plugins, *mng, m_source.m_nOutFltrID);
      return mng;
    };
    options.paletteCounter = &m_paletteCounter;
    BatchRunResult result = RunBatchConversion(*m_run, *m_plugins, m_observer.get(), options);
    QMetaObject::invokeMethod(
        this,
        [this, result] {
          m_result = result;
          Finish();
        },
        Qt::QueuedConnection);
  });
}

void BatchProgressDialog::Post(const std::function<void()>& change) {
  std::lock_guard<std::mutex> guard(m_lock);
  change();
  if (m_flushPosted) return;
  m_flushPosted = true;
  QMetaObject::invokeMethod(this, &BatchProgressDialog::Flush, Qt::QueuedConnection);
}

void BatchProgressDialog::Flush() {
  std::vector<std::string> lines, warnings;
  std::string status;
  bool statusChanged;
  int overall, perFile, errors;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_flushPosted = false;
    lines.swap(m_lines);
    warnings.swap(m_warnings);
    status = m_status;
    statusChanged = m_statusChanged;
    m_statusChanged = false;
    overall = m_overall;
    perFile = m_perFile;
    errors = m_errors;
  }
  if (statusChanged) m_statusText->setText(QString::fromStdString(status));
  m_overallBar->setValue(overall);
  m_fileBar->setValue(perFile);
  m_errorCount->setText(QString::number(errors));
  for (const std::string& line : lines) {
    // The closing lines carry line ends of their own.
    const QString text = QString::fromStdString(line).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_log->appendPlainText(text);
    m_currentText->setText(text.trimmed());
    emit lineLogged(text);
  }
  for (const std::string& w : warnings) m_app.Messages().Show(w, "", MSG_OK | MSG_ICONWARNING);
}

void BatchProgressDialog::Finish() {
  if (m_thread.joinable()) m_thread.join();
  Flush();
  m_done = true;
  m_app.CommonPaletteCount() = m_paletteCounter;
  m_button->setText(QStringLiteral("閉じる"));
  m_button->setEnabled(true);
  emit runEnded();
  if (m_options.listMode)
    accept();
  else
    m_app.Messages().Show(m_result.resultText, "", MSG_OK | MSG_ICONINFO);
}

void BatchProgressDialog::RequestAbort() {
  m_abort.store(true);
  m_button->setEnabled(false);
}

void BatchProgressDialog::reject() {
  // Escape and the window's close button during the run ask it to stop; the dialog closes
  // only once the run has ended (the worker uses it until then).
  if (m_started && !m_done) {
    RequestAbort();
    return;
  }
  QDialog::reject();
}

void BatchProgressDialog::done(int result) {
  if (m_options.placement) *m_options.placement = pos();
  QDialog::done(result);
}

BatchRunResult RunBatch(QWidget* parent, AppContext& app, const BatCnvPrm& prm,
                        BatchProgressDialog::Options options,
                        const std::function<void(BatchProgressDialog&)>& onDialog) {
  BatchProgressDialog dlg(app, prm, std::move(options), parent);
  if (onDialog) onDialog(dlg);
  dlg.exec();
  return dlg.Result();
}
