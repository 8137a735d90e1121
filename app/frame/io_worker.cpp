// Running a load or save on a worker thread with the interface thread's event loop turning.
#include "app/frame/io_worker.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

#include "app/frame/gui_thread.h"
#include "app/frame/qt_message_box.h"
#include "app/frame/status_progress.h"
#include "formats/plugin_manager.h"
#include "formats/progress_indicator.h"

namespace {

// Holds the operation at its first progress report until the interface has shown the progress
// and turned its event loop once, as it did when each report processed pending events: what
// was due when the operation started (a timer, an Escape) is seen before any work is done.
class StartGate : public IProgressIndicator {
 public:
  explicit StartGate(IProgressIndicator& inner) : m_inner(inner) {}

  void Begin(const std::string& text) override {
    m_inner.Begin(text);
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_open) return;
    m_begun = true;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return m_open; });
  }
  void SetPercent(int percent) override { m_inner.SetPercent(percent); }
  bool Pump() override { return m_inner.Pump(); }
  bool CancelKeyDown() override { return m_inner.CancelKeyDown(); }
  void End() override { m_inner.End(); }

  // Interface thread: waits (briefly) until the operation has reported its start or finished.
  void WaitForStart(const std::function<bool()>& finished) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait_for(lock, std::chrono::milliseconds(500), [&] { return m_begun || finished(); });
  }
  void Open() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open = true;
    m_changed.notify_all();
  }
  void Finished() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_changed.notify_all();
  }

 private:
  IProgressIndicator& m_inner;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_begun = false;
  bool m_open = false;
};

}  // namespace

IoWorker::IoWorker(StatusProgress& progress, CPluginMng& plugins, QObject* parent)
    : QObject(parent), m_progress(progress), m_plugins(plugins) {}

void IoWorker::Run(const std::function<void()>& work) {
  if (!IsGuiThread()) {
    work();
    return;
  }
  // Nothing starts a run while one is under way (input is held back, the hand-over waits),
  // but should something try, it waits here with the event loop turning.
  while (m_running) {
    QEventLoop wait;
    connect(this, &IoWorker::idle, &wait, &QEventLoop::quit);
    wait.exec();
  }
  m_running = true;
  m_progress.Hold();
  // The plug-ins' message boxes are shown on this thread while the worker waits for them.
  IMessageBox* messages = m_plugins.Messages();
  std::optional<GuiThreadMessageBox> marshalled;
  if (messages) m_plugins.SetMessageBox(&marshalled.emplace(*messages));

  IProgressIndicator* indicator = m_plugins.ProgressIndicator();
  std::optional<StartGate> gate;
  if (indicator) m_plugins.SetProgressIndicator(&gate.emplace(*indicator));

  QEventLoop loop;
  std::mutex mutex;
  std::condition_variable finished;
  std::atomic<bool> done{false};
  std::exception_ptr failure;
  std::thread worker([&] {
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> lock(mutex);
      done = true;
    }
    finished.notify_all();
    if (gate) gate->Finished();
    // Queued behind the progress reports the work posted, so the status bar is settled first.
    QMetaObject::invokeMethod(
        this,
        [this, &loop] {
          m_running = false;
          emit idle();
          loop.quit();
        },
        Qt::QueuedConnection);
  });
  QObject scope;  // ends the gate's timer with this run
  if (gate) {
    gate->WaitForStart([&] { return done.load(); });
    // The progress text shows at once; the operation goes on after the timers already due.
    QCoreApplication::sendPostedEvents(&m_progress, QEvent::MetaCall);
    QTimer::singleShot(0, &scope, [&] { gate->Open(); });
  }
  loop.exec();
  if (gate) gate->Open();
  // The loop also ends when the application is told to quit: the operation is then cancelled,
  // and events are still served (a message box the worker waits for) until the worker returns.
  std::unique_lock<std::mutex> lock(mutex);
  while (!done) {
    m_progress.RequestCancel();
    lock.unlock();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    lock.lock();
    finished.wait_for(lock, std::chrono::milliseconds(10), [&] { return done.load(); });
  }
  lock.unlock();
  worker.join();
  // A completion call still queued (the loop ended early) must not reach the finished loop.
  QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
  m_running = false;
  if (messages) m_plugins.SetMessageBox(messages);
  if (indicator) m_plugins.SetProgressIndicator(indicator);
  m_progress.Release();
  if (failure) std::rethrow_exception(failure);
}
