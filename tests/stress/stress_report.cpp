// The failure report, the watchdog, and the small pieces the threads share.
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unordered_map>

#include "imaging_sim/control.h"
#include "platform/abi/imaging_abi.h"
#include "platform/kernel.h"
#include "stress/stress_world.h"

namespace vortane::stress {

// Built on first use, which C++ makes thread-safe, so every caller shares the one instance.
World& world() {
  static World instance;
  return instance;
}

// The name is stored last: a reader that finds `call` non-null then finds a digitizer and a start
// time at least as recent as that call. With `call` stored first, the watchdog could measure a new
// call from the start of the one before it.
void CallRecord::enter(const char* name, int32_t digitizerNumber) {
  digitizer.store(digitizerNumber);
  since.store(platform::tickCount());
  call.store(name);
}

// The name moves to `last` before `call` is cleared, so a report that finds no call can still say
// which one ended.
void CallRecord::leave() {
  last.store(call.load());
  call.store(nullptr);
}

void PollingLock::lock() {
  while (!try_lock()) platform::sleepMs(1);
}

void Barrier::arriveAndWait() {
  // The generation is read before the arrival is counted. Read afterwards, it could already have
  // been advanced by the last arrival, and this thread would wait for a round that it is itself
  // holding up.
  const uint64_t generation = generation_.load();
  if (waiting_.fetch_add(1) + 1 == parties_) {
    // The count goes back to zero before the generation moves, because a released thread may
    // arrive again at once. With four parties, fetch_add gives 0, 1 and 2 to the waiters and 3 to
    // the thread that opens the barrier.
    waiting_.store(0);
    generation_.store(generation + 1);
    return;
  }
  while (generation_.load() == generation) platform::sleepMs(1);
}

int32_t allocateBuffer(const DigitizerShare& share) {
  const int32_t system = world().system;
  // Starts at 0, the value `ensureBuffer` takes to mean that there is no buffer.
  int32_t id = 0;
  switch (share.imageKind) {
    case VT_IMAGE_MONO8: ImgAllocBuffer2d(system, share.width, share.height, 8, 0x34, &id); break;
    case VT_IMAGE_MONO16: ImgAllocBuffer2d(system, share.width, share.height, 16, 0x34, &id); break;
    case VT_IMAGE_RGB24: ImgAllocBufferColor(system, 3, share.width, share.height, 8, 0x20034, &id); break;
    default: ImgAllocBufferColor(system, 1, share.width, share.height, 8, 0x34, &id); break;
  }
  return id;
}

namespace {

PollingLock gFreedLock;
std::unordered_map<int32_t, std::string> gFreedBy;  // under gFreedLock

}  // namespace

void freeBuffer(int32_t buffer, const std::string& who) {
  {
    // The name goes in before the buffer is freed, so whoever finds the buffer gone can already
    // look it up. The lock is dropped before the imaging call, and a reused id takes the name of
    // its latest release.
    std::lock_guard guard(gFreedLock);
    gFreedBy[buffer] = who;
  }
  ImgFreeBuffer(buffer);
}

std::string whoFreed(int32_t buffer) {
  std::lock_guard guard(gFreedLock);
  const auto found = gFreedBy.find(buffer);
  return found != gFreedBy.end() ? found->second : "the library";
}

namespace {

std::mutex gReportLock;

void printRecord(const char* who, const CallRecord& record, uint32_t now) {
  const char* call = record.call.load();
  const char* last = record.last.load();
  if (call != nullptr) {
    std::fprintf(stderr, "  %s: step %d, in %s on d%d for %d ms\n", who, record.step.load(), call,
                 record.digitizer.load(), static_cast<int32_t>(now - record.since.load()));
  } else {
    std::fprintf(stderr, "  %s: step %d, in no call; last %s on d%d\n", who, record.step.load(),
                 last != nullptr ? last : "none", record.digitizer.load());
  }
}

}  // namespace

void fail(const std::string& what) {
  // One report; a second failure waits for the first to end the process.
  gReportLock.lock();
  // The report lock is never released, so only one thread gets this far. The other threads keep
  // running meanwhile, and the records printed below may move on while they are read.
  World& w = world();
  const Shape& s = w.shape;
  const uint32_t now = platform::tickCount();
  std::fprintf(stderr, "\nstress: FAILED in epoch %u: %s\n", w.epoch, what.c_str());
  std::fprintf(stderr, "replay: %s --seed %llu --threads %d --cameras %d --steps %d --acts %d%s --first-epoch %u --same-epoch --epochs 100\n",
               w.program.c_str(), static_cast<unsigned long long>(s.seed), s.threads, s.cameras, s.steps, s.acts,
               s.faults ? "" : " --no-faults", w.epoch);
  std::fprintf(stderr, "application defaults at the epoch's start: %s, thread 1 %u us later\n",
               describe(w.plan.defaults), w.plan.contestDelayUs);
  for (size_t t = 0; t < w.threads.size(); ++t) {
    const CallRecord& record = *w.threads[t];
    // The last record is the coordinator's. It has no plan of steps, so the loop moves on before
    // it would index the plans.
    const bool coordinator = t + 1 == w.threads.size();
    char who[32];
    std::snprintf(who, sizeof who, coordinator ? "coordinator" : "thread %zu", t);
    printRecord(who, record, now);
    if (coordinator) continue;
    const std::vector<Step>& steps = w.plan.threads[t];
    const int at = record.step.load();
    // Shows up to eight steps before the current one: at step 12 it prints 4 to 12, at step 3 it
    // prints 0 to 3.
    for (int i = std::max(0, at - 8); i <= at && i < static_cast<int>(steps.size()); ++i) {
      std::fprintf(stderr, "    %3d%s %s\n", i, i == at ? ">" : " ", describe(steps[i]).c_str());
    }
    std::fprintf(stderr, "    (%zu steps in all)\n", steps.size());
  }
  for (const auto& share : w.digitizers) {
    // Capped at the length of the list, so that the counter can never lead the loop below past its
    // end.
    const uint32_t used = std::min<uint32_t>(share->nextAct.load(), static_cast<uint32_t>(share->acts.size()));
    if (used == 0 && share->hook.call.load() == nullptr) continue;
    char who[48];
    std::snprintf(who, sizeof who, "d%d callbacks (%u acts taken)", share->number, used);
    printRecord(who, share->hook, now);
    for (uint32_t i = used > 6 ? used - 6 : 0; i < used; ++i) {
      std::fprintf(stderr, "    %3u %s\n", i, describe(share->acts[i], share->number).c_str());
    }
  }
  // `_Exit` need not flush streams, hence the flush by hand. It also runs no static destructors,
  // which would otherwise pull shared objects from under threads still running.
  std::fflush(stderr);
  std::_Exit(1);
}

void expectStatus(const char* call, int32_t digitizer, int32_t status, const Admitted& admitted) {
  if (admits(admitted, status)) return;
  fail(std::string(call) + " on d" + std::to_string(digitizer) + " answered " + std::to_string(status) +
       "; it can give " + describe(admitted));
}

namespace {

std::atomic<bool> gWatchdogStop{false};
std::thread gWatchdog;

// The imaging log keeps 65536 calls; the epoch ends before it wraps.
constexpr uint32_t kLogHighWater = 40000;

// Reads the age as a signed number: with `now` at 1000 and a start at 1003 it is -3, where an
// unsigned one would be over four billion and fail the run.
void checkRecord(const char* who, const CallRecord& record, uint32_t now, uint32_t boundMs) {
  const char* call = record.call.load();
  // A call entered after `now` was read counts as just begun.
  const auto elapsed = static_cast<int32_t>(now - record.since.load());
  if (call == nullptr || elapsed <= static_cast<int32_t>(boundMs)) return;
  fail(std::string(who) + " did not return from " + call + " within " + std::to_string(boundMs) + " ms");
}

// Looks at each thread's record and each digitizer's callback record about every 50 ms, so a stuck
// call is reported up to about that long after its bound.
void watch() {
  World& w = world();
  while (!gWatchdogStop.load()) {
    platform::sleepMs(50);
    const uint32_t now = platform::tickCount();
    for (size_t t = 0; t < w.threads.size(); ++t) {
      checkRecord(t + 1 == w.threads.size() ? "the coordinator" : ("thread " + std::to_string(t)).c_str(),
                  *w.threads[t], now, w.boundMs);
    }
    for (const auto& share : w.digitizers) {
      checkRecord(("a callback of d" + std::to_string(share->number)).c_str(), share->hook, now, w.boundMs);
    }
    // Threads look at `ending` between steps only, so calls already under way still log; the mark
    // leaves 25536 entries for them.
    if (IsimLogCount() > kLogHighWater) w.ending.store(true);
  }
}

}  // namespace

// The watchdog walks the thread and digitizer lists without a lock, so both must be filled before
// this and keep their size until `stopWatchdog` returns.
void startWatchdog() { gWatchdog = std::thread(watch); }

void stopWatchdog() {
  gWatchdogStop.store(true);
  gWatchdog.join();
}

}  // namespace vortane::stress
