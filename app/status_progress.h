// StatusProgress: the status-bar progress of a running load or save. While one runs the
// interface keeps painting (pending events are processed at every progress report), user
// input to the program's windows is held back, Escape asks to cancel, and closing the main
// window cancels the operation.
#pragma once

#include <QObject>

#include "formats/progress_indicator.h"

class QLabel;
class QProgressBar;
class QStatusBar;
class QWidget;

class StatusProgress : public QObject, public IProgressIndicator {
  Q_OBJECT
 public:
  // `window`: the main window whose input is held back while an operation runs.
  StatusProgress(QWidget* window, QStatusBar* bar);
  ~StatusProgress() override;

  void Begin(const std::string& text) override;
  void SetPercent(int percent) override;
  bool Pump() override;
  bool CancelKeyDown() override;
  void End() override;

  bool IsRunning() const { return m_depth > 0; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* m_window;
  QStatusBar* m_bar;
  QLabel* m_label;
  QProgressBar* m_progress;
  int m_depth = 0;
  bool m_escape = false;
  bool m_quit = false;
};
