// What the stress's threads share: the digitizers' destination buffers and
// the locks that keep a grab beside its buffer's change out, the counts of
// releases that callbacks made behind the owners' backs, the epoch's plan,
// what every thread is in for the watchdog, and the figures.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "stress/stress_plan.h"
#include "stress/stress_statuses.h"
#include "vortane/vortane.h"

namespace vortane::stress {

// What a thread is in, for the watchdog and the failure report.
struct CallRecord {
  std::atomic<const char*> call{nullptr};  // null while in none
  std::atomic<int32_t> digitizer{0};
  std::atomic<uint32_t> since{0};
  std::atomic<int32_t> step{-1};  // plan step or act, -1 before the first
  std::atomic<const char*> last{nullptr};
  void enter(const char* name, int32_t digitizerNumber);
  void leave();
};

// Scoped CallRecord::enter and leave.
class InCall {
 public:
  InCall(CallRecord& record, const char* name, int32_t digitizer) : record_(record) {
    record_.enter(name, digitizer);
  }
  ~InCall() { record_.leave(); }
  InCall(const InCall&) = delete;
  InCall& operator=(const InCall&) = delete;

 private:
  CallRecord& record_;
};

// Releases that callbacks make behind the owners' backs, counted when each
// begins and when the call that makes it returns.
struct ReleaseCount {
  std::atomic<uint32_t> begun{0};
  std::atomic<uint32_t> ended{0};
  struct Seen {
    uint32_t begun = 0;
    bool quiet = true;  // none was under way
  };
  Seen see() const {
    const uint32_t endedBefore = ended.load();
    const uint32_t begunNow = begun.load();
    return {begunNow, begunNow == endedBefore};
  }
};

// Counts one release from its beginning to its call's return.
class Releasing {
 public:
  explicit Releasing(ReleaseCount& count) : count_(count) { count_.begun++; }
  ~Releasing() { count_.ended++; }
  Releasing(const Releasing&) = delete;
  Releasing& operator=(const Releasing&) = delete;

 private:
  ReleaseCount& count_;
};

// A lock that makes no kernel object, so that the process's handle count
// shows only the library's: a waiter polls every millisecond.
class PollingLock {
 public:
  bool try_lock() { return !held_.exchange(true, std::memory_order_acquire); }
  void lock();
  void unlock() { held_.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> held_{false};
};

struct DigitizerShare {
  int32_t number = 0;
  int32_t imageKind = 0;
  int32_t width = 0;
  int32_t height = 0;
  // Held around every single grab, start, restarting control and change of
  // `buffer`, from the owner (which waits for it) and from callbacks (which
  // only try): no grab of this digitizer overlaps another or its buffer's
  // change. Since callbacks only try it, its holder may wait for a callback
  // (the owner's halt before a buffer change does).
  PollingLock grabLock;
  std::atomic<int32_t> buffer{0};            // destination; changed under grabLock
  std::atomic<bool> bufferIsSetImage{false};  // the application set's image, released with the set
  ReleaseCount releases;  // IMdigFree of it from callbacks
  // The epoch's acts; written between epochs, read by the callbacks.
  std::vector<ActStep> acts;
  std::atomic<uint32_t> nextAct{0};
  CallRecord hook;  // what its callback is in
};

// The application set that IMappAllocDefault returned.
struct ApplicationSet {
  int32_t application = 0;
  int32_t system = 0;
  int32_t display = 0;
  int32_t image = 0;
};

struct Figures {
  std::atomic<uint64_t> calls{0};            // exports called by the application threads
  std::atomic<uint64_t> callbackCalls{0};    // exports called from callbacks
  std::atomic<uint64_t> callbacks{0};        // callbacks run
  std::atomic<uint64_t> faults{0};           // faults and delays armed, camera faults made
  std::atomic<uint64_t> callbackReleases{0};  // IMdigFree and IMappFreeDefault from callbacks
  std::atomic<uint64_t> buffersFreedAfterHalt{0};  // a callback halted another digitizer and freed its buffer
  std::atomic<uint64_t> contests{0};
  std::atomic<uint64_t> logOverflows{0};     // epochs whose imaging call log overflowed
  int64_t handleRise = 0;  // the most the handle gauge rose over the first epoch's end (coordinator only)
};

struct World {
  Shape shape;
  std::string program;
  uint32_t boundMs = 30000;  // a call that does not return within it is a hang
  int32_t application = 0;   // the stress's own, for its buffers
  int32_t system = 0;
  std::vector<std::unique_ptr<DigitizerShare>> digitizers;
  std::vector<std::unique_ptr<CallRecord>> threads;  // application threads, then the coordinator
  ReleaseCount contextReleases;  // IMappFreeDefault from callbacks
  // Set when the epoch should end early; callbacks then act no more.
  std::atomic<bool> ending{false};
  // The application set, and whether it is still to release with its ids
  // (whoever takes it releases it).
  ApplicationSet set;
  std::atomic<bool> setHeld{false};
  uint32_t epoch = 0;
  EpochPlan plan;
  Figures figures;
};

World& world();

// Prints what failed, the seed and the replay command, and every thread's
// plan position and call; then ends the process.
[[noreturn]] void fail(const std::string& what);
// Fails unless `admitted` holds `status`.
void expectStatus(const char* call, int32_t digitizer, int32_t status, const Admitted& admitted);
// Ends the process through fail when a call has not returned within the
// bound; also ends the epoch early when the imaging log fills up.
void startWatchdog();
void stopWatchdog();

// Frees a destination buffer and notes who did, for the report of a put
// that reaches it afterwards.
void freeBuffer(int32_t buffer, const std::string& who);
std::string whoFreed(int32_t buffer);

// A destination buffer of the digitizer's kind on the stress's system; 0 when
// the imaging library refuses it.
int32_t allocateBuffer(const DigitizerShare& share);

// A barrier for the application threads and the coordinator; polls, as
// PollingLock does.
class Barrier {
 public:
  explicit Barrier(int parties) : parties_(parties) {}
  void arriveAndWait();

 private:
  const int parties_;
  std::atomic<int> waiting_{0};
  std::atomic<uint64_t> generation_{0};
};

// The epoch's meeting points: its start, the application defaults done
// (twice), and its end.
struct Barriers {
  explicit Barriers(int parties) : start(parties), defaults(parties - 1), end(parties) {}
  Barrier start;
  Barrier defaults;  // the application threads only
  Barrier end;
};

// Application thread `thread`: each epoch, from the start barrier to the
// end barrier, runs its plan on the digitizers it owns, then halts them.
// Returns when `stop` is found set at an epoch's start.
void runApplicationThread(int thread, Barriers& barriers, const std::atomic<bool>& stop);

// The callback every registered hook runs.
int32_t VT_CALL stressHook(int32_t hookType, int32_t digitizerId, void* user);

}  // namespace vortane::stress
