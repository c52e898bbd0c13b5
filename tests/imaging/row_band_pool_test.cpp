// The band pool: every row of every work is run exactly once, by the
// caller and the workers together, with several callers at once; workers
// really run bands beside the caller; the pool ends its threads.
#include "grab/row_band_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace vortane::testing {
namespace {

// Counts the runs of each row.
struct RowCounts {
  explicit RowCounts(int32_t rows) : runs(static_cast<size_t>(rows)) {}
  std::vector<std::atomic<int>> runs;
};

void countRows(const void* argument, int32_t firstRow, int32_t endRow) noexcept {
  auto& counts = *static_cast<RowCounts*>(const_cast<void*>(argument));
  for (int32_t row = firstRow; row < endRow; ++row) counts.runs[static_cast<size_t>(row)].fetch_add(1);
}

TEST(RowBandPool, EveryRowRunsOnceWithAnyWorkersBandsAndCallers) {
  struct Case {
    int32_t workers;
    int32_t callers;
  };
  for (const Case c : {Case{1, 1}, Case{3, 1}, Case{1, 4}, Case{3, 4}, Case{RowBandPool::kMaxWorkers, 20}}) {
    std::unique_ptr<RowBandPool> pool = RowBandPool::create(c.workers);
    ASSERT_NE(pool, nullptr);
    ASSERT_EQ(pool->workerCount(), c.workers);
    std::atomic<int> failures{0};
    std::vector<std::thread> callers;
    for (int32_t caller = 0; caller < c.callers; ++caller) {
      callers.emplace_back([&, caller] {
        for (int round = 0; round < 200; ++round) {
          const int32_t rows = 1 + (round * 37 + caller) % 300;
          const int32_t bands = 1 + (round + caller) % 9;
          RowCounts counts(rows);
          pool->run({&countRows, &counts, rows, bands});
          for (const std::atomic<int>& runs : counts.runs) {
            if (runs.load() != 1) failures.fetch_add(1);
          }
        }
      });
    }
    for (std::thread& caller : callers) caller.join();
    EXPECT_EQ(failures.load(), 0) << c.workers << " workers, " << c.callers << " callers";
  }
}

// Each band waits (a few seconds at most) until the other has begun: both
// end only if a worker runs one while the caller runs the other.
struct Rendezvous {
  std::atomic<int> begun{0};
  std::atomic<int> met{0};
};

void meetTheOtherBand(const void* argument, int32_t, int32_t) noexcept {
  auto& rendezvous = *static_cast<Rendezvous*>(const_cast<void*>(argument));
  rendezvous.begun.fetch_add(1);
  for (int i = 0; i < 5000 && rendezvous.begun.load() < 2; ++i) platform::sleepMs(1);
  if (rendezvous.begun.load() >= 2) rendezvous.met.fetch_add(1);
}

TEST(RowBandPool, AWorkerRunsABandBesideTheCaller) {
  std::unique_ptr<RowBandPool> pool = RowBandPool::create(1);
  ASSERT_NE(pool, nullptr);
  for (int round = 0; round < 3; ++round) {
    Rendezvous rendezvous;
    pool->run({&meetTheOtherBand, &rendezvous, 2, 2});
    EXPECT_EQ(rendezvous.met.load(), 2) << "round " << round;
  }
}

TEST(RowBandPool, RefusesWorkerCountsOutsideItsRange) {
  EXPECT_EQ(RowBandPool::create(0), nullptr);
  EXPECT_EQ(RowBandPool::create(RowBandPool::kMaxWorkers + 1), nullptr);
  const int32_t spare = RowBandPool::spareProcessors();
  EXPECT_EQ(spare, std::min(platform::processorsAvailable() - 1, RowBandPool::kMaxWorkers));
}

}  // namespace
}  // namespace vortane::testing
