// IoWorker: runs the documents' file reads and writes on a worker thread. Meanwhile the
// interface thread keeps turning its event loop (windows repaint, timers fire) while the status
// progress holds back input; message boxes the plug-ins show during the run appear on the
// interface thread, modal, and the worker waits for their answer. Plug-in calls are not
// re-entrant: one run at a time, a second one waits for the first to finish.
#pragma once

#include <QObject>
#include <functional>

#include "document/doc_ui.h"

class CPluginMng;
class StatusProgress;

class IoWorker : public QObject, public IFileOpRunner {
  Q_OBJECT
 public:
  IoWorker(StatusProgress& progress, CPluginMng& plugins, QObject* parent = nullptr);

  // Returns when `work` has finished on the worker (its exception, if any, is thrown here).
  // Called on a thread other than the interface thread, it runs the work directly.
  void Run(const std::function<void()>& work) override;
  bool IsRunning() const { return m_running; }

 signals:
  // A run's work has finished: a waiting run may start.
  void idle();

 private:
  StatusProgress& m_progress;
  CPluginMng& m_plugins;
  bool m_running = false;
};
