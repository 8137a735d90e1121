// The common progress dialog of the image operations.
#include "app/imageops/op_progress_dialog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <thread>

// Only the title hint is kept among the frame hints, and application modality blocks input to
// every other window while an operation runs on the interface thread.
CCmnPrgrsDlg::CCmnPrgrsDlg(QWidget* parent, const QString& caption, const QString& message)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("cmnProgress"));
  setWindowTitle(caption);
  setWindowModality(Qt::ApplicationModal);
  auto* layout = new QVBoxLayout(this);
  m_message = new QLabel(message, this);
  layout->addWidget(m_message);
  m_bar = new QProgressBar(this);
  m_bar->setRange(0, 100);
  m_bar->setValue(0);
  m_bar->setMinimumWidth(280);
  layout->addWidget(m_bar);
  auto* row = new QHBoxLayout;
  row->addStretch();
  m_abortButton = new QPushButton(QStringLiteral("中止(&A)"), this);
  // Neither default nor auto-default, so Return never presses abort; keyPressEvent swallows Return
  // and Enter as well.
  m_abortButton->setAutoDefault(false);
  m_abortButton->setDefault(false);
  row->addWidget(m_abortButton);
  row->addStretch();
  layout->addLayout(row);
  connect(m_abortButton, &QPushButton::clicked, this, &CCmnPrgrsDlg::RequestAbort);
}

// Only raises the flag; the running work sees it at its next Report, which then returns 1. The
// button stays disabled until the next Run enables it again.
void CCmnPrgrsDlg::RequestAbort() {
  m_abort = true;
  m_abortButton->setEnabled(false);
}

void CCmnPrgrsDlg::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter: event->accept(); return;
    default: QDialog::keyPressEvent(event);
  }
}

void CCmnPrgrsDlg::closeEvent(QCloseEvent* event) {
  // The window stays until the operation has stopped; the request only asks it to stop.
  if (m_running) {
    RequestAbort();
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

// setValue is skipped when the percent is unchanged, to spare a repaint. processEvents is what
// lets the bar paint and the abort click arrive, because the work holds this thread; the return is
// 1 once abort was asked, else 0.
int CCmnPrgrsDlg::Report(int percent) {
  if (percent != m_bar->value()) m_bar->setValue(percent);
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  return m_abort ? 1 : 0;
}

int CCmnPrgrsDlg::Run(const std::function<int(ProgressRange*)>& work) {
  // Reset so a second Run on the same dialog does not start already aborted.
  m_abort = false;
  m_abortButton->setEnabled(true);
  show();
  // User input is held back here so the window can paint before the work starts without a click
  // reaching abort early.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  // Rows may be split over worker threads; reports and the abort check stay on this thread,
  // and the result does not depend on the count.
  ProgressRange prog([this](int percent) { return Report(percent); },
                     int(std::max(1u, std::thread::hardware_concurrency())));
  // While this is set, closeEvent turns a close into an abort request and keeps the window.
  m_running = true;
  const int rc = work(&prog);
  m_running = false;
  hide();
  return rc;
}

// The dialog lives on the stack and is destroyed when Run returns, so each operation gets a fresh
// one.
int RunWithProgress(QWidget* parent, const char* caption, const char* message,
                    const std::function<int(ProgressRange*)>& work) {
  CCmnPrgrsDlg dlg(parent, QString::fromUtf8(caption), QString::fromUtf8(message));
  return dlg.Run(work);
}
