// Work on the rows of a frame, cut into bands that the calling thread and a
// small pool of worker threads take in turn. A band is taken by exactly one
// thread; the caller takes bands as well, so the work ends even when no
// worker is free, and returns only once every band has ended. Nothing is
// allocated per call.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/kernel.h"

namespace vortane {

// One piece of banded work: run(argument, first, end) for each band of
// rows [first, end) of [0, rows). run must not wait for other threads.
struct RowBandWork {
  void (*run)(const void* argument, int32_t firstRow, int32_t endRow) noexcept = nullptr;
  const void* argument = nullptr;
  int32_t rows = 0;
  int32_t bands = 1;  // 1 .. kMaxRowBands; 1 runs on the caller alone
};

inline constexpr int32_t kMaxRowBands = 255;

class RowBandPool {
 public:
  // The most workers a pool starts.
  static constexpr int32_t kMaxWorkers = 7;
  // Banded work in flight at once; a caller that finds none free runs its
  // work alone.
  static constexpr int32_t kJobSlots = 16;

  // The workers a pool gets here: the processors this process may run on
  // but the caller's own, at most kMaxWorkers; 0 on a one-processor machine.
  [[nodiscard]] static int32_t spareProcessors() noexcept;

  // A pool of `workers` threads (1 .. kMaxWorkers), or null when its events
  // or any of its threads cannot be created.
  [[nodiscard]] static std::unique_ptr<RowBandPool> create(int32_t workers) noexcept;

  // Asks the workers to end and waits for them: each ends after the band it
  // runs, if any. No run() may be in flight.
  ~RowBandPool();
  RowBandPool(const RowBandPool&) = delete;
  RowBandPool& operator=(const RowBandPool&) = delete;

  [[nodiscard]] int32_t workerCount() const noexcept { return workerCount_; }

  // Runs `work` in its bands on the calling thread and the workers; returns
  // once all have ended. Any thread, several at once.
  void run(const RowBandWork& work) noexcept;

 private:
  // One banded work in flight. `claims` packs the next band to take (bits
  // 8..15) and the band count (0..7); a band is taken by a compare-exchange
  // on it. `work` is written by the caller before it publishes `claims` and
  // stays as it is until `unfinished` is 0.
  struct Job {
    std::atomic<uint32_t> inUse{0};  // a caller holds the slot: any caller, by compare-exchange
    std::atomic<uint32_t> claims{0};
    std::atomic<int32_t> unfinished{0};  // bands not yet ended; the thread that ends the last says so
    RowBandWork work;
    platform::Event done;  // set by a worker that ends a generation's last band
  };
  struct WorkerStart {
    RowBandPool* pool = nullptr;
    int32_t index = 0;
  };

  RowBandPool() noexcept = default;

  // A worker: runs bands while there are any, then waits for more.
  static uint32_t workerEntry(void* argument);
  void workerLoop(int32_t index) noexcept;
  // Takes one band of any job, starting with slot `first`, and runs it;
  // false when none was left.
  bool runOneBand(int32_t first) noexcept;
  // Takes one band of `job` and runs it: None when none was left, Last when
  // it was the last of the work to end.
  enum class BandTaken { None, One, Last };
  BandTaken runBandOf(Job& job) noexcept;
  // Waits until every band of `job` has ended.
  static void awaitBands(Job& job) noexcept;

  Job jobs_[kJobSlots];
  platform::Event workAvailable_;  // set by callers after publishing, reset by idle workers
  std::atomic<bool> quit_{false};  // set by the destructor, read by the workers
  WorkerStart starts_[kMaxWorkers];
  platform::Thread workers_[kMaxWorkers];  // ended by the destructor before anything above goes
  int32_t workerCount_ = 0;
};

}  // namespace vortane
