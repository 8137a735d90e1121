// Status-bar progress with input held back and Escape to cancel.
#include "app/frame/status_progress.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>

#include "app/frame/gui_thread.h"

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
  if (m_holds > 0) {
    qApp->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
  }
}

void StatusProgress::Hold() {
  if (m_holds++ > 0) return;
  m_escape = false;
  m_quit = false;
  m_closeAfter = false;
  qApp->installEventFilter(this);
  QApplication::setOverrideCursor(Qt::WaitCursor);
}

void StatusProgress::Release() {
  if (m_holds == 0 || --m_holds > 0) return;
  qApp->removeEventFilter(this);
  QApplication::restoreOverrideCursor();
  if (m_closeAfter) {
    m_closeAfter = false;
    CloseWhenIdle();
  }
}

void StatusProgress::CloseWhenIdle() {
  // The close that stopped the operation is asked again once nothing runs and the message of
  // the stopped operation has been answered.
  QTimer::singleShot(m_holds > 0 || QApplication::activeModalWidget() ? 50 : 0, this, [this] {
    if (m_holds > 0 || QApplication::activeModalWidget())
      CloseWhenIdle();
    else
      m_window->close();
  });
}

void StatusProgress::Begin(const std::string& text) {
  const QString shown = QString::fromStdString(text);
  m_percent = 0;
  if (!IsGuiThread()) {
    QMetaObject::invokeMethod(
        this, [this, shown] { Show(shown); }, Qt::QueuedConnection);
    return;
  }
  Hold();
  Show(shown);
}

void StatusProgress::SetPercent(int percent) {
  if (m_percent.exchange(percent) == percent) return;
  if (IsGuiThread()) {
    ShowPercent();
    return;
  }
  // One update waits in the queue at a time; it shows the latest value when it runs.
  if (!m_percentPosted.exchange(true))
    QMetaObject::invokeMethod(
        this,
        [this] {
          m_percentPosted = false;
          ShowPercent();
        },
        Qt::QueuedConnection);
}

bool StatusProgress::Pump() {
  if (IsGuiThread()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return m_quit;
}

bool StatusProgress::CancelKeyDown() { return m_escape; }

void StatusProgress::End() {
  if (!IsGuiThread()) {
    QMetaObject::invokeMethod(
        this, [this] { Hide(); }, Qt::QueuedConnection);
    return;
  }
  Hide();
  Release();
}

void StatusProgress::Show(const QString& text) {
  if (m_shown++ == 0) {
    if (auto* ready = m_bar->findChild<QLabel*>(QStringLiteral("readyLabel"))) ready->hide();
    m_bar->insertWidget(0, m_label);
    m_bar->insertWidget(1, m_progress);
  }
  m_label->setText(text);
  m_progress->setValue(0);
  m_label->show();
  m_progress->show();
}

void StatusProgress::ShowPercent() {
  if (m_shown > 0) m_progress->setValue(m_percent);
}

void StatusProgress::Hide() {
  if (m_shown == 0 || --m_shown > 0) return;
  m_bar->removeWidget(m_label);
  m_bar->removeWidget(m_progress);
  m_label->hide();
  m_progress->hide();
  if (auto* ready = m_bar->findChild<QLabel*>(QStringLiteral("readyLabel"))) ready->show();
}

bool StatusProgress::eventFilter(QObject* watched, QEvent* event) {
  if (!watched->isWidgetType()) return QObject::eventFilter(watched, event);
  QWidget* window = static_cast<QWidget*>(watched)->window();
  // Dialogs and message boxes shown during the operation (a plug-in's options, its messages)
  // are modal and take input as usual; the program's own windows do not.
  if (window != m_window && window->isModal()) return QObject::eventFilter(watched, event);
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
      // Closing the main window while a file is read or written stops the operation first.
      if (watched == m_window) {
        m_quit = true;
        m_closeAfter = true;
        event->ignore();
        return true;
      }
      return false;
    default: return QObject::eventFilter(watched, event);
  }
}
