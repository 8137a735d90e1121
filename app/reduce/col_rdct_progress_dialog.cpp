// The reduction progress dialog "減色処理". The engine runs on its own worker thread; the dialog
// hears "started" and "finished" through queued calls and reads the progress with a timer, so
// the interface thread never waits on the worker while it runs.
#include "app/reduce/col_rdct_progress_dialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "reduce/col_rdct_engine.h"

namespace {

class ColRdctProgressDialog : public QDialog {
 public:
  ColRdctProgressDialog(QWidget* parent, CColRdctEngine& engine, bool allowCancel)
      : QDialog(parent), m_engine(engine), m_allowCancel(allowCancel) {
    setObjectName(QStringLiteral("colRdctProgress"));
    setWindowTitle(QStringLiteral("減色処理"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("stageText"));
    m_text->setMinimumWidth(300);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    m_cancel = new QPushButton(QStringLiteral("減色中止"), this);
    m_cancel->setObjectName(QStringLiteral("cancelReduction"));
    layout->addWidget(m_text);
    layout->addWidget(m_bar);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(m_cancel);
    row->addStretch();
    layout->addLayout(row);
    connect(m_cancel, &QPushButton::clicked, this, &ColRdctProgressDialog::Cancel);
    m_poll = new QTimer(this);
    m_poll->setInterval(15);
    connect(m_poll, &QTimer::timeout, this, &ColRdctProgressDialog::Poll);
  }

  // Opens the dialog, runs the engine and returns its error code.
  int Run() {
    m_text->clear();
    m_bar->setValue(0);
    m_cancel->setEnabled(m_allowCancel);
    m_engine.m_nStartDelay = 100;
    QTimer::singleShot(0, this, &ColRdctProgressDialog::StartEngine);
    exec();
    // The worker has ended before the dialog closes; this only collects the thread.
    m_engine.Wait();
    return m_engine.Error();
  }

  // Escape and the close box ask for a cancel; the dialog closes when the worker ends.
  void reject() override {
    if (m_done)
      QDialog::reject();
    else if (m_cancel->isEnabled())
      Cancel();
  }

 private:
  void StartEngine() {
    QPointer<ColRdctProgressDialog> self(this);
    const bool started = m_engine.Start([self](int code, int, int) {
      if (code == RDCT_NOTIFY_PROGRESS) return;  // the timer reads the progress
      QMetaObject::invokeMethod(
          self.data(),
          [self, code] {
            if (self) self->Notified(code);
          },
          Qt::QueuedConnection);
    });
    if (!started) {
      Finish();
      return;
    }
    m_poll->start();
  }

  void Notified(int code) {
    if (code == RDCT_NOTIFY_STARTED) {
      if (!m_cancelling) m_text->setText(QStringLiteral("減色中"));
    } else if (code == RDCT_NOTIFY_FINISHED) {
      Finish();
    }
  }

  void Poll() {
    int value = 0, stage = 0;
    if (m_engine.ReadProgress(value, stage)) {
      if (m_bar->value() != value) m_bar->setValue(value);
      if (!m_cancelling) m_text->setText(QString::fromUtf8(CColRdctEngine::StageText(stage)));
      if (stage == RDCT_STAGE_END) m_cancel->setEnabled(false);
    }
    if (m_engine.IsFinished()) Finish();
  }

  void Cancel() {
    m_engine.RequestCancel();
    m_cancelling = true;
    m_cancel->setEnabled(false);
    m_text->setText(QStringLiteral("中断処理中..."));
  }

  void Finish() {
    if (m_done) return;
    m_done = true;
    m_poll->stop();
    m_engine.Wait();
    accept();
  }

  CColRdctEngine& m_engine;
  bool m_allowCancel;
  bool m_cancelling = false;
  bool m_done = false;
  QLabel* m_text;
  QProgressBar* m_bar;
  QPushButton* m_cancel;
  QTimer* m_poll;
};

}  // namespace

int RunColRdctWithProgress(QWidget* parent, CColRdctEngine& engine, bool allowCancel) {
  ColRdctProgressDialog dlg(parent, engine, allowCancel);
  return dlg.Run();
}

ReduceRunner ColRdctRunner(QWidget* parent, bool allowCancel) {
  return [parent, allowCancel](CColRdctEngine& engine) {
    return RunColRdctWithProgress(parent, engine, allowCancel) == 0;
  };
}
