// Status-bar progress with input held back and Escape to cancel.
#include "app/status_progress.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>

// Parented to the status bar, so it is deleted with it. The label and bar start hidden and sit in
// the status bar only while an operation runs.
StatusProgress::StatusProgress(QWidget* window, QStatusBar* bar)
    : QObject(bar), m_window(window), m_bar(bar) {
  m_label = new QLabel(bar);
  m_progress = new QProgressBar(bar);
  m_progress->setRange(0, 100);
  m_progress->setMaximumWidth(200);
  m_progress->setTextVisible(false);
  m_label->hide();
  m_progress->hide();
}

StatusProgress::~StatusProgress() {
  // An object destroyed while an operation is still open removes its application-wide filter.
  if (m_depth > 0) qApp->removeEventFilter(this);
}

// Calls nest. Only the outermost one resets the flags, installs the filter, sets the wait cursor
// and inserts the widgets; inner ones change only the text and reset the bar to 0.
void StatusProgress::Begin(const std::string& text) {
  if (m_depth++ == 0) {
    m_escape = false;
    m_quit = false;
    qApp->installEventFilter(this);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (auto* ready = m_bar->findChild<QLabel*>(QStringLiteral("readyLabel"))) ready->hide();
    m_bar->insertWidget(0, m_label);
    m_bar->insertWidget(1, m_progress);
  }
  m_label->setText(QString::fromStdString(text));
  m_progress->setValue(0);
  m_label->show();
  m_progress->show();
}

void StatusProgress::SetPercent(int percent) { m_progress->setValue(percent); }

// Handles pending events for up to 20 ms so painting and the filter run. It returns true once a
// close of the main window has been requested.
bool StatusProgress::Pump() {
  QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return m_quit;
}

bool StatusProgress::CancelKeyDown() { return m_escape; }

// An End without a matching Begin does nothing; only the End that closes the outermost Begin
// undoes it.
void StatusProgress::End() {
  if (m_depth == 0 || --m_depth > 0) return;
  qApp->removeEventFilter(this);
  QApplication::restoreOverrideCursor();
  m_bar->removeWidget(m_label);
  m_bar->removeWidget(m_progress);
  m_label->hide();
  m_progress->hide();
  if (auto* ready = m_bar->findChild<QLabel*>(QStringLiteral("readyLabel"))) ready->show();
}

// Events for widgets of other windows pass untouched. For the main window's widgets, input is
// swallowed, and an Escape press is recorded as a cancel request.
bool StatusProgress::eventFilter(QObject* watched, QEvent* event) {
  // Dialogs a plug-in opens during the operation (its options) take input as usual.
  if (!watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != m_window)
    return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::KeyPress:
      if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) m_escape = true;
      return true;
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::Drop: return true;
    case QEvent::Close:
      // Closing a window while a file is read or written stops the operation first.
      if (watched == m_window) {
        m_quit = true;
        // Ignoring the close and swallowing it keeps the window open; the request reaches the
        // caller through Pump's return value.
        event->ignore();
        return true;
      }
      return false;
    default: return QObject::eventFilter(watched, event);
  }
}
