#include "grab/row_band_pool.h"

#include <algorithm>
#include <new>

namespace vortane {
namespace {

constexpr uint32_t kNextBandStep = 1u << 8;

uint32_t bandCountOf(uint32_t claims) { return claims & 0xFFu; }
uint32_t nextBandOf(uint32_t claims) { return (claims >> 8) & 0xFFu; }

// How long an idle worker waits before it looks at the quit flag again.
constexpr uint32_t kIdleWaitMs = 1000;
// How long a caller waits at a time for bands that workers are running.
constexpr uint32_t kBandWaitMs = 1000;
// Polls of the bands still running before a caller waits on the event: the
// workers started theirs with the caller's, so they usually end with it.
constexpr int kPollsBeforeWaiting = 256;

void relax() {
#if defined(__i386__) || defined(__x86_64__)
  __builtin_ia32_pause();
#endif
}

void runBand(const RowBandWork& work, uint32_t band, uint32_t bands) {
  const int64_t rows = work.rows;
  const auto first = static_cast<int32_t>(rows * band / bands);
  const auto end = static_cast<int32_t>(rows * (band + 1) / bands);
  work.run(work.argument, first, end);
}

}  // namespace

int32_t RowBandPool::spareProcessors() noexcept {
  return std::clamp(platform::processorsAvailable() - 1, 0, kMaxWorkers);
}

std::unique_ptr<RowBandPool> RowBandPool::create(int32_t workers) noexcept {
  if (workers < 1 || workers > kMaxWorkers) return nullptr;
  std::unique_ptr<RowBandPool> pool(new (std::nothrow) RowBandPool);
  if (!pool || !platform::Event::create(pool->workAvailable_)) return nullptr;
  for (Job& job : pool->jobs_) {
    if (!platform::Event::create(job.done)) return nullptr;
  }
  for (int32_t i = 0; i < workers; ++i) {
    pool->starts_[i] = {pool.get(), i};
    if (!platform::Thread::start(pool->workers_[i], &RowBandPool::workerEntry, &pool->starts_[i])) {
      return nullptr;  // the destructor ends those already started
    }
    pool->workerCount_ = i + 1;
  }
  return pool;
}

RowBandPool::~RowBandPool() {
  quit_.store(true, std::memory_order_release);
  workAvailable_.set();
  for (int32_t i = 0; i < workerCount_; ++i) {
    // A worker ends within its band and one idle wait.
    (void)workers_[i].join(platform::kInfinite);
  }
}

// A worker thread of the pool: runs the bands of any job, then waits for
// work on workAvailable_ (at most kIdleWaitMs at a time) until the pool is
// destroyed. Returns 0.
uint32_t RowBandPool::workerEntry(void* argument) {
  const auto* start = static_cast<const WorkerStart*>(argument);
  start->pool->workerLoop(start->index);
  return 0;
}

void RowBandPool::workerLoop(int32_t index) noexcept {
  // Workers start their search at different slots, so that the jobs of
  // several callers spread over them.
  const int32_t first = index % kJobSlots;
  while (!quit_.load(std::memory_order_acquire)) {
    if (runOneBand(first)) continue;
    // Reset, then look again: work published before the reset is seen by the
    // second look, work published after it sets the event again. The same
    // for the quit flag, which the destructor sets before the event.
    workAvailable_.reset();
    if (quit_.load(std::memory_order_acquire)) break;
    if (runOneBand(first)) continue;
    (void)workAvailable_.wait(kIdleWaitMs);
  }
}

bool RowBandPool::runOneBand(int32_t first) noexcept {
  for (int32_t i = 0; i < kJobSlots; ++i) {
    Job& job = jobs_[(first + i) % kJobSlots];
    const BandTaken taken = runBandOf(job);
    if (taken == BandTaken::Last) job.done.set();
    if (taken != BandTaken::None) return true;
  }
  return false;
}

RowBandPool::BandTaken RowBandPool::runBandOf(Job& job) noexcept {
  // The compare-exchange takes the band that `claims` says is next, of the
  // work the job holds now: whoever takes it sees that work.
  uint32_t claims = job.claims.load(std::memory_order_acquire);
  do {
    if (nextBandOf(claims) >= bandCountOf(claims)) return BandTaken::None;
  } while (!job.claims.compare_exchange_weak(claims, claims + kNextBandStep, std::memory_order_acq_rel,
                                             std::memory_order_acquire));
  runBand(job.work, nextBandOf(claims), bandCountOf(claims));
  return job.unfinished.fetch_sub(1, std::memory_order_acq_rel) == 1 ? BandTaken::Last : BandTaken::One;
}

void RowBandPool::awaitBands(Job& job) noexcept {
  for (int i = 0; i < kPollsBeforeWaiting; ++i) {
    if (job.unfinished.load(std::memory_order_acquire) == 0) return;
    relax();
  }
  // A set left over from an earlier generation only wakes the loop early.
  while (job.unfinished.load(std::memory_order_acquire) != 0) {
    job.done.reset();
    if (job.unfinished.load(std::memory_order_acquire) == 0) return;
    (void)job.done.wait(kBandWaitMs);
  }
}

void RowBandPool::run(const RowBandWork& work) noexcept {
  const auto bands = static_cast<uint32_t>(std::clamp(work.bands, 1, kMaxRowBands));
  Job* job = nullptr;
  if (bands > 1) {
    for (Job& candidate : jobs_) {
      uint32_t free = 0;
      if (candidate.inUse.compare_exchange_strong(free, 1, std::memory_order_acquire)) {
        job = &candidate;
        break;
      }
    }
  }
  if (job == nullptr) {
    for (uint32_t band = 0; band < bands; ++band) runBand(work, band, bands);
    return;
  }
  job->work = work;
  job->unfinished.store(static_cast<int32_t>(bands), std::memory_order_relaxed);
  job->claims.store(bands, std::memory_order_release);  // next band 0
  workAvailable_.set();
  for (;;) {
    const BandTaken taken = runBandOf(*job);
    if (taken == BandTaken::Last) break;
    if (taken == BandTaken::None) {
      awaitBands(*job);
      break;
    }
  }
  job->inUse.store(0, std::memory_order_release);
}

}  // namespace vortane
