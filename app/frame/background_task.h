// A piece of work on a worker thread of its own while the interface thread keeps turning its
// event loop: the caller polls it with a timer and passes a cancel request through an atomic
// flag. The work must not touch widgets.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

class BackgroundTask {
 public:
  // `work` gets the percent to report and the cancel flag to honour.
  using Work = std::function<void(std::atomic<int>& percent, const std::atomic<bool>& cancel)>;

  BackgroundTask() = default;
  ~BackgroundTask() { Join(); }
  BackgroundTask(const BackgroundTask&) = delete;
  BackgroundTask& operator=(const BackgroundTask&) = delete;

  void Start(Work work) {
    Join();
    m_done = false;
    m_cancel = false;
    m_percent = 0;
    m_thread = std::thread([this, work = std::move(work)] {
      work(m_percent, m_cancel);
      m_done = true;
    });
  }
  bool Running() const { return m_thread.joinable() && !m_done; }
  bool Done() const { return m_done; }
  int Percent() const { return m_percent; }
  void RequestCancel() { m_cancel = true; }
  // Collects the thread (call once Done() says so, or to wait at the end).
  void Join() {
    if (m_thread.joinable()) m_thread.join();
  }

 private:
  std::thread m_thread;
  std::atomic<bool> m_done{true};
  std::atomic<bool> m_cancel{false};
  std::atomic<int> m_percent{0};
};
