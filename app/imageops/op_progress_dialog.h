// CCmnPrgrsDlg: the common progress dialog of the image operations (a caption, a message line,
// a bar and the abort button). The operation runs on the interface thread; every report moves
// the bar and lets the window handle its pending events, so it repaints and the abort button
// works, while the dialog's modality keeps every other window from touching the document.
#pragma once

#include <QDialog>
#include <functional>

#include "imageops/progress_range.h"

class QLabel;
class QProgressBar;
class QPushButton;

class CCmnPrgrsDlg : public QDialog {
  Q_OBJECT
 public:
  CCmnPrgrsDlg(QWidget* parent, const QString& caption, const QString& message);

  // Shows the dialog, runs `work` with a reporter whose callback is this dialog, closes it and
  // returns what `work` returned (0 success).
  int Run(const std::function<int(ProgressRange*)>& work);
  bool AbortRequested() const { return m_abort; }
  QPushButton* AbortButton() const { return m_abortButton; }

 protected:
  // Enter and Escape do nothing; closing the window asks to abort.
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override {}
  void closeEvent(QCloseEvent* event) override;

 private:
  int Report(int percent);
  void RequestAbort();

  QLabel* m_message;
  QProgressBar* m_bar;
  QPushButton* m_abortButton;
  bool m_abort = false;
  bool m_running = false;
};

// The dialog over `parent` around one operation.
int RunWithProgress(QWidget* parent, const char* caption, const char* message,
                    const std::function<int(ProgressRange*)>& work);
