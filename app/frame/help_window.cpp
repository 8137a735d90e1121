// The manual in the desktop's browser, or in the program's own help window.
#include "app/frame/help_window.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QProcess>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The xdg-mime query gets at most this long. A query that has not finished by then counts as no
// browser, so a stuck desktop tool delays the help by a few seconds at most.
constexpr int kMimeQueryTimeoutMs = 3000;

}  // namespace

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle(QStringLiteral("Quovo ヘルプ"));
  setObjectName(QStringLiteral("helpWindow"));
  m_browser = new QTextBrowser(this);
  // The manual's pages stay here; web addresses go to the desktop.
  m_browser->setOpenLinks(true);
  m_browser->setOpenExternalLinks(true);
  m_back = new QToolButton(this);
  m_back->setText(QStringLiteral("戻る"));
  m_forward = new QToolButton(this);
  m_forward->setText(QStringLiteral("進む"));
  auto* home = new QToolButton(this);
  home->setText(QStringLiteral("目次"));
  // Both history buttons start disabled. The backwardAvailable and forwardAvailable connections
  // below then keep them in step with the browser's history.
  m_back->setEnabled(false);
  m_forward->setEnabled(false);
  connect(m_back, &QToolButton::clicked, m_browser, &QTextBrowser::backward);
  connect(m_forward, &QToolButton::clicked, m_browser, &QTextBrowser::forward);
  connect(home, &QToolButton::clicked, m_browser, &QTextBrowser::home);
  connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QToolButton::setEnabled);
  connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QToolButton::setEnabled);
  // Each page change retitles the window from the page's HTML title. A page without a title falls
  // back to the fixed help title.
  connect(m_browser, &QTextBrowser::sourceChanged, this, [this] {
    const QString title = m_browser->documentTitle();
    setWindowTitle(title.isEmpty() ? QStringLiteral("Quovo ヘルプ") : title);
  });

  auto* bar = new QHBoxLayout;
  bar->addWidget(m_back);
  bar->addWidget(m_forward);
  bar->addWidget(home);
  bar->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  layout->addWidget(m_browser, 1);
  resize(760, 620);
}

void HelpWindow::Open(const QString& path) {
  m_browser->setSource(QUrl::fromLocalFile(path));
  // Clearing the history right after loading leaves a freshly opened manual with no back step, so
  // Back cannot return to a page from an earlier Open.
  m_browser->clearHistory();
}

// Both xdg-mime and xdg-open must be on the PATH. The answer is yes only when the text/html query
// ends normally within the timeout, with exit code 0, and prints a non-blank application name.
bool DesktopHasBrowser() {
  const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
  if (xdgMime.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty()) return false;
  QProcess query;
  query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("text/html")});
  if (!query.waitForFinished(kMimeQueryTimeoutMs) || query.exitStatus() != QProcess::NormalExit ||
      query.exitCode() != 0) {
    query.kill();
    return false;
  }
  return !query.readAllStandardOutput().trimmed().isEmpty();
}

HelpShownIn ShowHelpFile(const QString& path, bool tryBrowser, HelpWindow*& window, QWidget* parent) {
  // The && chain skips DesktopHasBrowser, and its possible wait, when tryBrowser is false. When
  // openUrl itself fails, the help window is used instead.
  if (tryBrowser && DesktopHasBrowser() && QDesktopServices::openUrl(QUrl::fromLocalFile(path))) return HelpShownIn::Browser;
  // The window is made once and kept through the caller's pointer, so later calls reuse it. Show,
  // raise and activate bring it forward even when it is already open behind other windows.
  if (!window) window = new HelpWindow(parent);
  window->Open(path);
  window->show();
  window->raise();
  window->activateWindow();
  return HelpShownIn::Window;
}
