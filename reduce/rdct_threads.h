// Splitting a reduction stage over threads: items (pixel rows, histogram chunks, sort buckets)
// are taken in blocks by the calling thread and a few workers. Each item is computed by the
// same function whichever thread runs it, and anything summed over items is summed in item
// order by the caller, so results never depend on the thread count. Progress and the cancel
// request are handled on the calling thread only.
//
// The workers are threads of a pool kept for the life of the process: a box split or a pass
// of the refinement is too short to pay for starting threads of its own.
#pragma once

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

// The thread count of a run: n itself when 1..64, the number of cores for 0 or less.
inline int RdctThreadCount(int n) {
  if (n <= 0) n = int(std::thread::hardware_concurrency());
  return std::clamp(n, 1, 64);
}

// Runs task(0) on the calling thread and task(1) .. task(n - 1) on pool workers, at once where
// workers are free; a task no worker has started when the caller is done with its own runs on
// the caller. Returns when every task has run; a task runs exactly once. Nested calls are
// safe: a caller never waits for a task nobody has started.
void RunTasks(int n, const std::function<void(int)>& task);

// Runs fn(first, last, worker) over the items [0, count) in blocks of `block` items, on at most
// `threads` threads (worker 0 is the calling thread, workers 1.. the others; a worker's number
// lets fn keep scratch data of its own). After each block the calling thread finishes,
// progress(items done) is called; a non-zero return stops every thread at its next block.
// Returns false when stopped.
template <class Fn, class Progress>
bool RunBlocks(size_t count, int threads, size_t block, Fn&& fn, Progress&& progress) {
  if (count == 0) return true;
  block = std::max<size_t>(block, 1);
  const size_t blocks = (count + block - 1) / block;
  threads = int(std::min<size_t>(size_t(std::max(threads, 1)), blocks));
  std::atomic<size_t> next{0}, done{0};
  std::atomic<bool> stop{false};
  auto work = [&](int worker) -> bool {
    if (stop.load(std::memory_order_relaxed)) return false;
    const size_t b = next.fetch_add(1);
    if (b >= blocks) return false;
    const size_t first = b * block, last = std::min(count, first + block);
    fn(first, last, worker);
    done.fetch_add(last - first);
    return true;
  };
  bool stopped = false;
  RunTasks(threads, [&](int t) {
    if (t != 0) {
      while (work(t)) {
      }
      return;
    }
    while (work(0)) {
      if (progress(done.load()) != 0) {
        stopped = true;
        stop.store(true);
        break;
      }
    }
  });
  return !stopped;
}

// Without progress.
template <class Fn>
void RunBlocks(size_t count, int threads, size_t block, Fn&& fn) {
  RunBlocks(count, threads, block, std::forward<Fn>(fn), [](size_t) { return 0; });
}
