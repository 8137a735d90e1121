// The worker pool of the reduction stages: every task runs once, callers on several threads
// and calls nested in tasks finish, and blocks stop when progress asks.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "reduce/rdct_threads.h"

TEST(RunTasks, EveryTaskRunsExactlyOnce) {
  for (int n : {0, 1, 2, 3, 7, 64}) {
    std::vector<std::atomic<int>> runs(size_t(std::max(n, 1)));
    RunTasks(n, [&](int i) { runs[size_t(i)].fetch_add(1); });
    for (int i = 0; i < n; ++i) EXPECT_EQ(runs[size_t(i)].load(), 1) << "n " << n << " task " << i;
  }
}

// Tasks that run RunTasks again, on callers of several threads at once: every caller waits
// only for tasks somebody has started, so none of them hangs however the pool is occupied.
TEST(RunTasks, NestedCallsFromSeveralCallersFinish) {
  std::atomic<int> leaves{0};
  auto outer = [&] {
    for (int round = 0; round < 50; ++round)
      RunTasks(3, [&](int) { RunTasks(4, [&](int) { leaves.fetch_add(1); }); });
  };
  std::vector<std::thread> callers;
  for (int c = 0; c < 4; ++c) callers.emplace_back(outer);
  for (auto& t : callers) t.join();
  EXPECT_EQ(leaves.load(), 4 * 50 * 3 * 4);
}

TEST(RunBlocks, CoversEveryItemOnceAndStopsWhenAsked) {
  std::vector<std::atomic<int>> seen(10000);
  EXPECT_TRUE(RunBlocks(
      seen.size(), 7, 13,
      [&](size_t first, size_t last, int worker) {
        EXPECT_GE(worker, 0);
        EXPECT_LT(worker, 7);
        for (size_t i = first; i < last; ++i) seen[i].fetch_add(1);
      },
      [](size_t) { return 0; }));
  for (size_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i].load(), 1) << i;

  // The other worker waits for the stop request: cheap blocks could otherwise all be done on
  // it before the caller's first progress report.
  std::atomic<size_t> items{0};
  std::atomic<bool> asked{false};
  const bool finished = RunBlocks(
      1000000, 2, 100,
      [&](size_t first, size_t last, int worker) {
        while (worker != 0 && !asked.load()) std::this_thread::yield();
        items.fetch_add(last - first);
      },
      [&](size_t done) {
        if (done < 1000) return 0;
        asked.store(true);
        return 1;
      });
  EXPECT_FALSE(finished);
  EXPECT_LT(items.load(), 1000000u);
}
