// The file-size-limited reduction's settings dialog, its search progress and the file-size
// check. Searches and trial saves run on a worker thread; the dialogs poll them with a timer.
#include "app/reduce/file_size_limit_dialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <filesystem>

#include "app/frame/app_context.h"
#include "app/frame/background_task.h"
#include "app/reduce/col_rdct_sheet.h"
#include "formats/filter_list.h"
#include "formats/host_result.h"
#include "formats/progress_indicator.h"
#include "platform/message_box.h"
#include "reduce/col_rdct_prm.h"

namespace {

// The command name given to DirectColourRefusal, so the settings dialog and the search refusal
// both name the same command in their message.
constexpr const char* kCommandName = "ファイルサイズ制限減色";

// Converts to QString and drops every carriage return, so CRLF line ends in the reduction
// description become single line breaks in the plain-text box.
QString Text(const std::string& s) {
  QString t = QString::fromStdString(s);
  t.remove(QLatin1Char('\r'));
  return t;
}

// Lets a save on the worker report to the flag instead of the status bar, and restores both.
class WorkerSaveScope {
 public:
  // The status-bar indicator is detached while the worker saves, and the hook's old context is
  // read before SetProgressHook replaces the hook. SetProgressHook gives back only the old hook,
  // not its context. Hook then receives the cancel flag as its context.
  WorkerSaveScope(CPluginMng& mng, const std::atomic<bool>* cancel)
      : m_mng(mng), m_indicator(mng.ProgressIndicator()) {
    mng.SetProgressIndicator(nullptr);
    m_context = mng.ProgressHookContext();
    m_hook = mng.SetProgressHook(&Hook, const_cast<std::atomic<bool>*>(cancel));
  }
  // Puts back the earlier hook with its own context and then the indicator, so progress reporting
  // on the GUI thread is as it was before the save.
  ~WorkerSaveScope() {
    m_mng.SetProgressHook(m_hook, m_context);
    m_mng.SetProgressIndicator(m_indicator);
  }

 private:
  // Returns 1 (asks the saver to stop) once the cancel flag is set and 0 otherwise. A null context
  // never asks to stop, and the percent argument is not used.
  static int Hook(CPluginMng*, void* context, int) {
    return context && static_cast<std::atomic<bool>*>(context)->load() ? 1 : 0;
  }
  CPluginMng& m_mng;
  // The indicator, hook and context held from construction until the destructor restores them.
  IProgressIndicator* m_indicator;
  CPluginMng::ProgressHook m_hook;
  void* m_context;
};

// Shows the options of a saver process (when it has any).
void ShowSaverOptions(AppContext& app, int process) {
  // Does nothing when the process number resolves to no process (for example -1 from an empty
  // list) or the process has no options. The options dialog is parented to the main window.
  const ProcessRef ref = app.Plugins().GetProcess(process);
  if (ref && ref.plugin->HasOptions(*ref.process))
    ref.plugin->ShowOptions(*ref.process, app.Plugins().MainWindow());
}

// Decides whether the "設定" buttons are enabled; it is false for a process number that resolves to
// nothing.
bool SaverHasOptions(AppContext& app, int process) {
  const ProcessRef ref = app.Plugins().GetProcess(process);
  return ref && ref.plugin->HasOptions(*ref.process);
}

// A progress dialog whose close box and Escape ask for a cancel instead of closing it.
class CancelOnCloseDialog : public QDialog {
 public:
  using QDialog::QDialog;
  // Called instead of closing. When it is unset, reject does nothing at all.
  std::function<void()> onClose;
  // QDialog routes both the close box and Escape through reject(). Not calling the base keeps the
  // dialog open, so it ends only through accept() from the poll timer once the worker is done.
  void reject() override {
    if (onClose) onClose();
  }
};

}  // namespace

// Edits against the application's own reduction settings. Changes made with the reduction sheet go
// straight into them and stay even when this dialog is cancelled.
bool EditFileSizeLimit(QWidget* parent, AppContext& app, FSzLmCrdOpt& opt) {
  return EditFileSizeLimit(parent, app, opt, app.Reduction());
}

bool EditFileSizeLimit(QWidget* parent, AppContext& app, FSzLmCrdOpt& opt, CColRdctPrm& prm) {
  QDialog dlg(parent);
  dlg.setObjectName(QStringLiteral("fileSizeLimitSettings"));
  dlg.setWindowTitle(QStringLiteral("ファイルサイズ制限減色設定"));
  auto* layout = new QVBoxLayout(&dlg);

  auto* formatRow = new QHBoxLayout;
  // The button ids are the format constants, so checkedId() gives m_nFileFormat directly. button()
  // at the check below needs the validated format to be one of these two ids.
  auto* formats = new QButtonGroup(&dlg);
  auto* gif = new QRadioButton(QStringLiteral("GIFフォーマット(&1)"), &dlg);
  auto* png = new QRadioButton(QStringLiteral("PNGフォーマット(&2)"), &dlg);
  formats->addButton(gif, FSzLmCrdOpt::kGif);
  formats->addButton(png, FSzLmCrdOpt::kPng);
  auto* saverOptions = new QPushButton(QStringLiteral("設定(&S)"), &dlg);
  formatRow->addWidget(gif);
  formatRow->addWidget(png);
  formatRow->addStretch();
  formatRow->addWidget(saverOptions);
  layout->addLayout(formatRow);

  auto* limitRow = new QHBoxLayout;
  auto* limitLabel = new QLabel(QStringLiteral("ファイルサイズ上限(&U)"), &dlg);
  auto* limit = new QSpinBox(&dlg);
  limit->setObjectName(QStringLiteral("limitValue"));
  limit->setRange(0, FSzLmCrdOpt::kMaxLimitValue);
  limitLabel->setBuddy(limit);
  // The combo index is stored as m_nRadix, so the item order must stay bytes, K, M to keep stored
  // values meaning the same unit.
  auto* unit = new QComboBox(&dlg);
  unit->setObjectName(QStringLiteral("limitUnit"));
  unit->addItems({QStringLiteral("ﾊﾞｲﾄ"), QStringLiteral("Kﾊﾞｲﾄ"), QStringLiteral("Mﾊﾞｲﾄ")});
  limitRow->addWidget(limitLabel);
  limitRow->addWidget(limit, 1);
  limitRow->addWidget(unit);
  layout->addLayout(limitRow);

  auto* rdctRow = new QHBoxLayout;
  auto* rdct = new QPushButton(QStringLiteral("減色設定(&R)"), &dlg);
  rdctRow->addWidget(rdct);
  rdctRow->addStretch();
  layout->addLayout(rdctRow);
  auto* descLabel = new QLabel(QStringLiteral("減色設定内容"), &dlg);
  auto* desc = new QPlainTextEdit(&dlg);
  desc->setObjectName(QStringLiteral("reductionText"));
  desc->setReadOnly(true);
  desc->setMinimumSize(320, 110);
  layout->addWidget(descLabel);
  layout->addWidget(desc, 1);

  // The dialog works on a validated copy, and opt is overwritten only after OK. Cancel therefore
  // leaves the caller's options as they were.
  FSzLmCrdOpt work = opt;
  work.Validate();
  formats->button(work.m_nFileFormat)->setChecked(true);
  limit->setValue(std::clamp(work.m_nLimVal, 0, FSzLmCrdOpt::kMaxLimitValue));
  unit->setCurrentIndex(work.m_nRadix);
  // Builds a throwaway FSzLmCrdOpt with only the format set, to find which saver process that
  // format uses. It enables "設定" by whether that saver has options and reloads the description
  // from prm. It captures locals by reference, so it is valid only while exec runs.
  auto sync = [&] {
    FSzLmCrdOpt probe;
    probe.m_nFileFormat = formats->checkedId();
    saverOptions->setEnabled(SaverHasOptions(app, probe.SaverProcess(app.Plugins())));
    desc->setPlainText(Text(prm.GetText()));
  };
  // idClicked fires only on user clicks, not on the setChecked above, which is why sync() is also
  // called once directly before the dialog opens.
  QObject::connect(formats, &QButtonGroup::idClicked, &dlg, sync);
  QObject::connect(saverOptions, &QPushButton::clicked, &dlg, [&] {
    FSzLmCrdOpt probe;
    probe.m_nFileFormat = formats->checkedId();
    ShowSaverOptions(app, probe.SaverProcess(app.Plugins()));
  });
  // The sheet edits prm in place, so sync() reloads the description after it closes.
  QObject::connect(rdct, &QPushButton::clicked, &dlg, [&] {
    EditColRdctSettings(&dlg, app, prm, false);
    sync();
  });
  sync();

  auto* buttons = new QDialogButtonBox(&dlg);
  buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
  // OK goes through this check instead of straight to accept. With direct-colour settings the
  // dialog stays open after the sheet, and the user must press OK again to be checked anew.
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, [&] {
    // Direct colour has no palette whose size could be searched.
    if (prm.IsDirectColour()) {
      app.Messages().Show(DirectColourRefusal(kCommandName), "", MSG_OK | MSG_ICONWARNING);
      EditColRdctSettings(&dlg, app, prm, false);
      sync();
      return;
    }
    dlg.accept();
  });
  layout->addWidget(buttons);
  if (dlg.exec() != QDialog::Accepted) return false;
  // Read back from the widgets only on Accepted. The spin box keeps the limit within
  // 0..kMaxLimitValue.
  work.m_nFileFormat = formats->checkedId();
  work.m_nLimVal = limit->value();
  work.m_nRadix = unit->currentIndex();
  opt = work;
  return true;
}

FileSizeSearch RunFileSizeLimitSearch(QWidget* parent, AppContext& app, const FSzLmCrdOpt& opt,
                                      const CColRdctPrm& prm, const CImgInf& image, int picture, int bank) {
  // The worker overwrites this; it is returned as it stands only on refusal.
  FileSizeSearch result;
  // Refused before the dialog opens, as the search itself would refuse it.
  if (prm.IsDirectColour()) {
    result.outcome = FSZ_REFUSED;
    result.text = DirectColourRefusal(kCommandName);
    return result;
  }
  // Close box and Escape become a cancel request (onClose below). The dialog ends only when the
  // poll sees the task done.
  CancelOnCloseDialog dlg(parent);
  dlg.setObjectName(QStringLiteral("fileSizeLimitProgress"));
  dlg.setWindowTitle(QStringLiteral("ファイルサイズ制限減色処理"));
  auto* layout = new QVBoxLayout(&dlg);
  auto* text = new QLabel(&dlg);
  text->setMinimumWidth(300);
  auto* bar = new QProgressBar(&dlg);
  bar->setRange(0, 100);
  bar->setValue(0);
  auto* cancel = new QPushButton(QStringLiteral("減色中止"), &dlg);
  cancel->setObjectName(QStringLiteral("cancelReduction"));
  layout->addWidget(text);
  layout->addWidget(bar);
  layout->addWidget(cancel, 0, Qt::AlignHCenter);

  // The task lives in this frame, and the worker writes result and reads opt, prm, image and run
  // by reference. The Join after exec keeps all of them alive until the thread has ended.
  BackgroundTask task;
  CPluginMng& mng = app.Plugins();
  QTimer poll;
  poll.setInterval(40);
  // Every 40 ms this copies the worker's percent into the bar. Once the task is done it stops the
  // timer and accepts, which ends exec. A cancelled search ends the same way.
  QObject::connect(&poll, &QTimer::timeout, &dlg, [&] {
    bar->setValue(task.Percent());
    if (task.Done()) {
      poll.stop();
      dlg.accept();
    }
  });
  // Disables the button so the request is made once; the worker sees the flag at its next progress
  // report.
  auto requestCancel = [&] {
    cancel->setEnabled(false);
    task.RequestCancel();
  };
  QObject::connect(cancel, &QPushButton::clicked, &dlg, requestCancel);
  dlg.onClose = requestCancel;
  // The search's reductions refine their palettes as the user chose for every reduction.
  const RdctRunOptions run = app.ReductionRun();
  // Deferred by 100 ms so it runs inside dlg.exec()'s event loop after the dialog is shown. It is
  // bound to dlg, so it is dropped if dlg goes away first.
  QTimer::singleShot(100, &dlg, [&] {
    text->setText(QStringLiteral("減色中"));
    task.Start([&](std::atomic<int>& percent, const std::atomic<bool>& cancelled) {
      // For the whole search, saves made through the manager stop when cancelled and do not report
      // to the status bar. The scope restores both when the lambda returns.
      WorkerSaveScope scope(mng, &cancelled);
      result = SearchFileSizeLimit(
          opt, prm, image, picture, bank, mng, &mng,
          [&](int p) {
            // Stores the percent for the poll timer and returns 1 once cancelled, asking the
            // search to stop.
            percent = p;
            return cancelled.load() ? 1 : 0;
          },
          run);
    });
    poll.start();
  });
  dlg.exec();
  // Waits for the worker thread to end before result is returned and the captured locals leave
  // scope.
  task.Join();
  return result;
}

namespace {

// Lists the savers for the image and saves it with the chosen one into a temporary file on a
// worker thread, then shows the byte count. While a save runs, the list and buttons are disabled,
// so one save at most is in progress.
class FileSizeCheckDialog : public QDialog {
 public:
  FileSizeCheckDialog(QWidget* parent, AppContext& app, const CImgInf& image, int picture, int bank)
      : QDialog(parent), m_app(app), m_image(image), m_picture(picture), m_bank(bank), m_list(app.Plugins()) {
    setObjectName(QStringLiteral("fileSizeCheck"));
    setWindowTitle(QStringLiteral("ファイルサイズの確認"));
    auto* layout = new QGridLayout(this);
    m_savers = new QListWidget(this);
    m_savers->setObjectName(QStringLiteral("savers"));
    // Builds the save-filter list for the image. Entries with a negative ID get no row, and each
    // row keeps the process ID under Qt::UserRole for Current().
    m_list.Build(kKindSave, &image, 0, 0);
    for (int i = 0; i < m_list.Count(); ++i) {
      const FltrInf* item = m_list.GetItem(i);
      if (item->ID < 0) continue;
      auto* row = new QListWidgetItem(QString::fromStdString(item->FltrName), m_savers);
      row->setData(Qt::UserRole, item->ID);
    }
    m_options = new QPushButton(QStringLiteral("設定(&S)"), this);
    m_compute = new QPushButton(QStringLiteral("ファイルサイズを計算(&I)"), this);
    m_size = new QLabel(QStringLiteral("0"), this);
    m_size->setObjectName(QStringLiteral("fileSize"));
    m_size->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_size->setFrameShape(QFrame::StyledPanel);
    m_size->setMinimumWidth(120);
    m_close = new QPushButton(QStringLiteral("閉じる"), this);
    layout->addWidget(m_savers, 0, 0, 4, 1);
    layout->addWidget(m_options, 0, 1, 1, 2);
    layout->addWidget(m_compute, 1, 1, 1, 2);
    layout->addWidget(m_size, 2, 1);
    layout->addWidget(new QLabel(QStringLiteral("バイト"), this), 2, 2);
    layout->addWidget(m_close, 4, 1, 1, 2);
    layout->setRowStretch(3, 1);
    resize(460, 260);

    // The saver chosen the last time in this run of the program.
    int row = 0;
    // If the remembered saver is not listed, row 0 stays chosen; when several rows match, the last
    // one wins. The row is set before currentRowChanged is connected, and Sync() runs once at the
    // end instead.
    for (int i = 0; i < m_savers->count(); ++i)
      if (m_savers->item(i)->data(Qt::UserRole).toInt() == app.ReduceUi().lastSizeCheckSaver) row = i;
    if (m_savers->count() > 0) m_savers->setCurrentRow(row);
    connect(m_savers, &QListWidget::currentRowChanged, this, [this] { Sync(); });
    connect(m_options, &QPushButton::clicked, this, [this] { ShowSaverOptions(m_app, Current()); });
    connect(m_compute, &QPushButton::clicked, this, &FileSizeCheckDialog::Compute);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    m_poll.setInterval(30);
    connect(&m_poll, &QTimer::timeout, this, &FileSizeCheckDialog::Poll);
    Sync();
  }
  // The worker reads m_image and writes m_bytes, so it is cancelled and joined before any member
  // is destroyed. Cancelling first lets the saver stop at its next progress report.
  ~FileSizeCheckDialog() override {
    m_task.RequestCancel();
    m_task.Join();
  }

  // Reached from "閉じる", the close box and Escape alike.
  void reject() override {
    if (m_task.Running()) {
      // The saver stops at its next progress report; the dialog closes when it has.
      m_closing = true;
      m_task.RequestCancel();
      return;
    }
    QDialog::reject();
  }

 private:
  // Returns -1 when no row is current (for example with an empty list). That disables calculation
  // and gives SaverHasOptions a process that resolves to nothing.
  int Current() const {
    const QListWidgetItem* item = m_savers->currentItem();
    return item ? item->data(Qt::UserRole).toInt() : -1;
  }
  // While a save runs, the list and both buttons are disabled so the selection cannot change under
  // the worker. "閉じる" stays enabled and goes through reject.
  void Sync() {
    const bool busy = m_task.Running();
    m_savers->setEnabled(!busy);
    m_compute->setEnabled(!busy && Current() >= 0);
    m_options->setEnabled(!busy && SaverHasOptions(m_app, Current()));
  }
  // Remembers the saver for the next check in this run, then starts the worker. The temporary file
  // takes the process's default extension: a saver with "png" writes a .png file. A process that
  // is not a file process, or has no extension, gets "tmp".
  void Compute() {
    const int process = Current();
    if (process < 0) return;
    m_app.ReduceUi().lastSizeCheckSaver = process;
    const ProcessRef ref = m_app.Plugins().GetProcess(process);
    const auto* file = ref ? dynamic_cast<const CPiPrcFile*>(ref.process) : nullptr;
    const std::string ext = file && !file->m_defExt.empty() ? file->m_defExt : "tmp";
    m_size->setText(QStringLiteral("計算中..."));
    // Cleared so a save that fails or is cancelled shows 0 rather than the previous size.
    m_bytes = 0;
    CPluginMng& mng = m_app.Plugins();
    m_task.Start([this, &mng, process, ext](std::atomic<int>&, const std::atomic<bool>& cancel) {
      TempFileName temp(ext);
      // With no usable temporary name, the worker ends with m_bytes at 0, which Poll shows as "0".
      if (!temp.IsValid()) return;
      WorkerSaveScope scope(mng, &cancel);
      // The size is read only after a successful save, and an unreadable size gives 0. The
      // temporary file is removed after either outcome.
      if (mng.Save(temp.Path(), m_image, false, process, m_picture, m_bank) == PIRC_OK) {
        std::error_code ec;
        const auto n = std::filesystem::file_size(temp.Path(), ec);
        m_bytes = ec ? 0 : uint64_t(n);
      }
      temp.Remove();
    });
    Sync();
    m_poll.start();
  }
  // Runs every 30 ms. Once the task is done it joins the thread and shows the byte count with
  // thousands grouped. It then re-enables the controls and completes a close that reject deferred.
  void Poll() {
    if (!m_task.Done()) return;
    m_poll.stop();
    m_task.Join();
    m_size->setText(QString::fromStdString(GroupThousands(m_bytes)));
    Sync();
    if (m_closing) QDialog::reject();
  }

  AppContext& m_app;
  const CImgInf& m_image;
  int m_picture, m_bank;
  CFltrInfList m_list;
  QListWidget* m_savers;
  QPushButton* m_options;
  QPushButton* m_compute;
  QPushButton* m_close;
  QLabel* m_size;
  QTimer m_poll;
  BackgroundTask m_task;
  // Atomic because the worker writes it while the GUI thread may read it.
  std::atomic<uint64_t> m_bytes{0};
  // Set by reject while a save runs; Poll then closes the dialog once the save has stopped.
  bool m_closing = false;
};

}  // namespace

// Modal. When exec returns, the destructor cancels and joins any save still running.
void ShowFileSizeCheck(QWidget* parent, AppContext& app, const CImgInf& image, int picture, int bank) {
  FileSizeCheckDialog dlg(parent, app, image, picture, bank);
  dlg.exec();
}
