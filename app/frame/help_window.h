// The help: the manual opens in the desktop's web browser, or, when no browser can be started,
// in a help window of the program (a text browser with back, forward and contents buttons).
#pragma once

#include <QString>
#include <QWidget>

class QTextBrowser;
class QToolButton;

// Where the manual is shown.
enum class HelpShownIn { Browser, Window };

class HelpWindow : public QWidget {
  Q_OBJECT
 public:
  explicit HelpWindow(QWidget* parent = nullptr);
  // Shows a local HTML file (links between the manual's pages stay in the window; links to the
  // web go to the browser when there is one).
  void Open(const QString& path);
  QTextBrowser* Browser() const { return m_browser; }

 private:
  QTextBrowser* m_browser;
  QToolButton* m_back;
  QToolButton* m_forward;
};

// Whether the desktop names a web browser for HTML files (the XDG default application).
bool DesktopHasBrowser();
// Opens `path` in the desktop's browser when `tryBrowser` is set, the desktop names one and
// starting it succeeds; otherwise in `window` (made on first use as a child window of `parent`).
HelpShownIn ShowHelpFile(const QString& path, bool tryBrowser, HelpWindow*& window, QWidget* parent);
