// StatusProgress: the status-bar progress of a running load or save. While one runs the
// interface keeps painting, user input to the program's windows is held back (dialogs and
// message boxes shown during the operation take input as usual), Escape asks to cancel, and
// closing the main window cancels the operation and closes the window once it has stopped.
//
// The operation reports from the thread it runs on: on a worker thread the text and bar are
// handed to the interface thread and the cancel requests are read from flags; on the
// interface thread (an operation run there) each report also processes pending events.
#pragma once

#include <QObject>
#include <atomic>

#include "formats/progress_indicator.h"

class QLabel;
class QProgressBar;
class QStatusBar;
class QWidget;

class StatusProgress : public QObject, public IProgressIndicator {
  Q_OBJECT
 public:
  // `window`: the main window whose close request stops an operation.
  StatusProgress(QWidget* window, QStatusBar* bar);
  ~StatusProgress() override;

  void Begin(const std::string& text) override;
  void SetPercent(int percent) override;
  bool Pump() override;
  bool CancelKeyDown() override;
  void End() override;

  // Interface thread: input is held back from the first Hold to the matching last Release.
  // A new hold clears the cancel requests; the last release closes the main window when a
  // close was asked for meanwhile.
  void Hold();
  void Release();
  // Asks the running operation to stop (as closing the window does, without closing it).
  void RequestCancel() { m_quit = true; }
  bool IsRunning() const { return m_holds > 0; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Interface thread: the text and bar in the status bar.
  void Show(const QString& text);
  void ShowPercent();
  void Hide();
  void CloseWhenIdle();

  QWidget* m_window;
  QStatusBar* m_bar;
  QLabel* m_label;
  QProgressBar* m_progress;
  int m_shown = 0;  // nested Begin/End on the interface thread
  int m_holds = 0;
  bool m_closeAfter = false;
  std::atomic<bool> m_escape{false};
  std::atomic<bool> m_quit{false};
  std::atomic<int> m_percent{0};
  std::atomic<bool> m_percentPosted{false};
};
