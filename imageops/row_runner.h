// RunRows: runs an operation's output rows, on the calling thread or split over a few worker
// threads, reporting progress and checking the abort request on the calling thread only. Each
// row is computed by the same function whichever thread runs it, so results never depend on
// the thread count.
#pragma once

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "imageops/progress_range.h"
#include "model/result_text.h"

// fn(row) computes one row; rows are 0..count-1. Returns IMGRC_OK or IMGRC_ABORTED.
template <class Fn>
int RunRows(ProgressRange* prog, int count, Fn&& fn, int minRowsPerThread = 16) {
  if (count <= 0) return IMGRC_OK;
  int threads = prog ? prog->Threads() : 1;
  threads = std::min(threads, std::max(1, count / std::max(1, minRowsPerThread)));
  if (threads <= 1) {
    for (int r = 0; r < count; ++r) {
      fn(r);
      if (ReportAbort(prog, double(r) * 100.0 / count)) return IMGRC_ABORTED;
    }
    return IMGRC_OK;
  }
  constexpr int kBlock = 8;
  std::atomic<int> next{0}, done{0};
  std::atomic<bool> stop{false};
  auto work = [&]() -> bool {
    const int first = next.fetch_add(kBlock);
    if (first >= count || stop.load(std::memory_order_relaxed)) return false;
    const int last = std::min(count, first + kBlock);
    for (int r = first; r < last; ++r) fn(r);
    done.fetch_add(last - first);
    return true;
  };
  std::vector<std::thread> pool;
  pool.reserve(size_t(threads - 1));
  try {
    for (int t = 1; t < threads; ++t)
      pool.emplace_back([&] {
        while (work()) {
        }
      });
  } catch (...) {
    // Fewer workers: the calling thread does the rest.
  }
  bool aborted = false;
  while (work())
    if (ReportAbort(prog, double(done.load()) * 100.0 / count)) {
      aborted = true;
      stop.store(true);
      break;
    }
  for (auto& t : pool) t.join();
  return aborted ? IMGRC_ABORTED : IMGRC_OK;
}
