// The pool of worker threads the reduction stages share, and running tasks on it.
#include "reduce/rdct_threads.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr size_t kMaxWorkers = 63;

// Worker threads started on demand and kept until the process ends; they run posted jobs in
// the order posted.
class WorkerPool {
 public:
  static WorkerPool& Get() {
    static WorkerPool pool;
    return pool;
  }

  ~WorkerPool() {
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_stop = true;
    }
    m_wake.notify_all();
    for (auto& t : m_workers) t.join();
  }

  // Queues job, first starting a worker when none is free (as far as the system gives one). A job no worker ever takes is harmless: the tasks it offers are run by their caller.
  void Post(std::function<void()> job) {
    {
      std::lock_guard<std::mutex> lock(m_lock);
      if (m_idle == 0 && m_workers.size() < kMaxWorkers) {
        try {
          m_workers.emplace_back([this] { Loop(); });
          ++m_idle;
        } catch (...) {
          // One worker fewer.
        }
      }
      if (m_workers.empty()) return;
      m_jobs.push_back(std::move(job));
      m_queued.fetch_add(1, std::memory_order_release);
    }
    m_wake.notify_one();
  }

 private:
  WorkerPool() = default;

  void Loop() {
    for (;;) {
      // A stage posts its next job within microseconds of the last one: a worker that has
      // just finished watches for it a little while before it sleeps, sparing the wake-up.
      const auto until = std::chrono::steady_clock::now() + kWatch;
      for (int spin = 1; m_queued.load(std::memory_order_acquire) == 0; ++spin) {
        Pause();
        if (spin % 64 == 0 && std::chrono::steady_clock::now() >= until) break;
      }
      std::function<void()> job;
      {
        std::unique_lock<std::mutex> lock(m_lock);
        m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
        if (m_jobs.empty()) return;
        job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_queued.fetch_sub(1, std::memory_order_relaxed);
        --m_idle;
      }
      job();
      job = nullptr;
      std::lock_guard<std::mutex> lock(m_lock);
      ++m_idle;
    }
  }

  static constexpr std::chrono::microseconds kWatch{500};
  static void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::atomic_signal_fence(std::memory_order_seq_cst);
#endif
  }

  std::mutex m_lock;
  std::condition_variable m_wake;
  std::deque<std::function<void()>> m_jobs;
  std::vector<std::thread> m_workers;
  std::atomic<int> m_queued{0};  // jobs in m_jobs
  size_t m_idle = 0;             // workers not running a job
  bool m_stop = false;
};

// The tasks of one RunTasks call. A worker that comes late finds every task taken and touches
// nothing of the caller's, which may be gone by then.
struct TaskSet {
  explicit TaskSet(int n) : taken(size_t(n), false) {}
  std::vector<bool> taken;  // under lock
  const std::function<void(int)>* task = nullptr;
  std::mutex lock;
  std::condition_variable finished;
  int running = 0;  // tasks started by workers and not yet finished
};

}  // namespace

void RunTasks(int n, const std::function<void(int)>& task) {
  if (n <= 0) return;
  if (n == 1) {
    task(0);
    return;
  }
  std::shared_ptr<TaskSet> set;
  try {
    set = std::make_shared<TaskSet>(n);
  } catch (...) {
    for (int i = 0; i < n; ++i) task(i);
    return;
  }
  set->task = &task;
  for (int i = 1; i < n; ++i) {
    try {
      WorkerPool::Get().Post(
          [set, i] {
            {
              std::lock_guard<std::mutex> lock(set->lock);
              if (set->taken[size_t(i)]) return;
              set->taken[size_t(i)] = true;
              ++set->running;
            }
            (*set->task)(i);
            {
              std::lock_guard<std::mutex> lock(set->lock);
              --set->running;
            }
            set->finished.notify_all();
          });
    } catch (...) {
      // Not posted: the caller runs it below.
    }
  }
  task(0);
  for (int i = 1; i < n; ++i) {
    bool mine;
    {
      std::lock_guard<std::mutex> lock(set->lock);
      mine = !set->taken[size_t(i)];
      set->taken[size_t(i)] = true;
    }
    if (mine) task(i);
  }
  std::unique_lock<std::mutex> lock(set->lock);
  set->finished.wait(lock, [&] { return set->running == 0; });
}
