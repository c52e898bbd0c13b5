// An application thread of the stress: it owns the digitizers whose number
// leaves its own index modulo the thread count, and is the only thread that
// allocates or frees them (callbacks aside, which the library lets release
// any digitizer). It knows what it allocated, which hooks it registered, and
// which releases callbacks made since: from that, each status it gets is
// checked against what the call can give.
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "imaging_sim/control.h"
#include "platform/abi/imaging_abi.h"
#include "platform/kernel.h"
#include "stress/stress_world.h"
#include "transport_sim/control.h"
#include "support/transport_functions.h"

namespace vortane::stress {
namespace {

// What the owner knows of one of its digitizers.
struct Owned {
  // Set by a successful allocation; cleared by a free, or by a status that says the digitizer or
  // the context is gone. While it is false, `knowledge` ignores the release counts.
  bool allocated = false;
  // The callbacks' releases of the digitizer and of the context, as seen
  // just before it was allocated.
  ReleaseCount::Seen releasesSeen;
  ReleaseCount::Seen contextReleasesSeen;
  bool hooks[4] = {};  // registered, with the stress hook and the digitizer's share as user data
};

// Gives a hook type its place in `Owned::hooks`. -1 marks a type whose registration and removal
// are both expected to be refused as an invalid argument.
int hookPair(int32_t type) {
  switch (type) {
    case VT_HOOK_GRAB_START: return 0;
    case VT_HOOK_GRAB_END: return 1;
    case VT_HOOK_FRAME_START: return 2;
    case VT_HOOK_FRAME_END: return 3;
    default: return -1;
  }
}

// User data that no registration uses, for removals that must not match.
int gForeignUserData = 0;

// One object per application thread, kept across epochs. Only its own thread touches `owned_`, so
// that needs no lock; `record_` refers to an entry in the world that the watchdog reads too, and
// that must exist before the object is built.
class ApplicationThread {
 public:
  explicit ApplicationThread(int index) : index_(index), record_(*world().threads[index]) {}

  void runEpoch(Barriers& barriers);

 private:
  // Any release by a callback begun since the allocation, of this digitizer or of the context,
  // lowers Allocated to Unknown. Callers ask after the library call has returned: if the count was
  // 3 when seen and a callback makes it 4 while IMdigHalt runs, the halt may answer wrong state
  // without failing the run.
  Knowledge knowledge(int32_t d) const {
    const Owned& o = owned_[d];
    if (!o.allocated) return Knowledge::Free;
    const World& w = world();
    const bool untouched = o.releasesSeen.quiet && o.contextReleasesSeen.quiet &&
                           w.digitizers[d]->releases.begun.load() == o.releasesSeen.begun &&
                           w.contextReleases.begun.load() == o.contextReleasesSeen.begun;
    if (!untouched) return Knowledge::Unknown;
    return Knowledge::Allocated;
  }

  // Checks the status against what the owner knows once the call has
  // returned (a callback's release counts from before its call); a
  // digitizer that answers as released is free from now on.
  void check(const char* call, int32_t d, int32_t status, const Admitted& admitted) {
    world().figures.calls++;
    expectStatus(call, d, status, admitted);
    // From here on the owner expects only the short list for a free digitizer, until an allocation
    // succeeds again.
    if (status == VT_STATUS_WRONG_STATE || status == VT_STATUS_NOT_INITIALISED) owned_[d].allocated = false;
  }

  void becameAllocated(int32_t d, ReleaseCount::Seen releases, ReleaseCount::Seen contextReleases) {
    Owned& o = owned_[d];
    // Clears the hook flags as well: a fresh allocation starts with no hook registered, so a
    // removal is expected to fail until one is added.
    o = Owned{};
    o.allocated = true;
    o.releasesSeen = releases;
    o.contextReleasesSeen = contextReleases;
  }

  // A short grab time-out, so that a camera that sends nothing holds a grab
  // for a moment only.
  void shortenTimeout(int32_t d, uint32_t milliseconds) {
    int32_t status = 0;
    {
      InCall in(record_, "IMdigControl grab time-out", d);
      status = IMdigControl(d, VT_CTL_GRAB_TIMEOUT, milliseconds);
    }
    check("IMdigControl grab time-out", d, status, admitted(Call::Control, knowledge(d), VT_CTL_GRAB_TIMEOUT));
  }

  void ensureBuffer(DigitizerShare& share) {
    // Callers hold the digitizer's grab lock. Without it, two threads could both find 0 and one of
    // the two new buffers would be lost.
    if (share.buffer.load() == 0) share.buffer.store(allocateBuffer(share));
  }

  void alloc(const Step& step);
  void hookFunction(const Step& step, bool remove);
  void replaceBuffer(int32_t d);
  void outOfRange(const Step& step);
  void fault(const Step& step);
  void run(const Step& step);
  void defaults(Barriers& barriers);
  void takeSet(const ApplicationSet& set, int32_t status, ReleaseCount::Seen releases,
               ReleaseCount::Seen contextReleases);

  int index_;
  CallRecord& record_;
  Owned owned_[64];
};

void ApplicationThread::alloc(const Step& step) {
  const int32_t d = step.digitizer;
  World& w = world();
  // Both counts are taken before the call. A release that begins while the allocation runs then
  // shows as a change and gives Unknown; counts taken afterwards would hide it, and a later
  // wrong-state answer would fail the run.
  const ReleaseCount::Seen releases = w.digitizers[d]->releases.see();
  const ReleaseCount::Seen contextReleases = w.contextReleases.see();
  int32_t id = -1;
  int32_t status = 0;
  {
    InCall in(record_, "IMdigAlloc", d);
    status = IMdigAlloc(w.system, d, 0, 0, &id);
  }
  w.figures.calls++;
  // Does not go through `check`, which would mark the digitizer free on a wrong-state answer; from
  // an allocation that answer means it is in use.
  expectStatus("IMdigAlloc", d, status, admitted(Call::Alloc, knowledge(d)));
  // -10000: still allocated, whatever the owner feared.
  if (status == VT_STATUS_NOT_INITIALISED) owned_[d].allocated = false;
  if (status < 0) return;
  // The id starts at -1, so a success that wrote nothing is caught here as well.
  if (id != d) fail("IMdigAlloc of d" + std::to_string(d) + " wrote id " + std::to_string(id));
  becameAllocated(d, releases, contextReleases);
  // Comes after `becameAllocated`, because the control's status is checked against the new
  // knowledge. A step value of 5 gives 25 ms.
  shortenTimeout(d, 20 + static_cast<uint32_t>(step.value));
  std::lock_guard guard(w.digitizers[d]->grabLock);
  // A buffer left from an earlier allocation is kept, since a Free step does not release it.
  ensureBuffer(*w.digitizers[d]);
}

void ApplicationThread::hookFunction(const Step& step, bool remove) {
  const int32_t d = step.digitizer;
  DigitizerShare& share = *world().digitizers[d];
  Owned& o = owned_[d];
  const int pair = hookPair(step.type);
  // A removal names the stress hook whatever `arg` is; an add with `arg` 0 registers null, which
  // is expected to succeed.
  const VtHookFunction callback = remove || step.arg != 0 ? stressHook : nullptr;
  void* user = remove && step.arg == 0 ? static_cast<void*>(&gForeignUserData) : static_cast<void*>(&share);
  // Exactly what the hook table the owner built gives.
  int32_t exact = VT_STATUS_INVALID_ARGUMENT;
  // A removal succeeds only if the owner has that hook registered and passes the share it was
  // registered with. Removing a registered frame-end hook with the foreign user data must
  // therefore give an invalid argument.
  if (pair >= 0 && (!remove || (o.hooks[pair] && user == &share))) exact = VT_STATUS_OK;
  int32_t status = 0;
  {
    InCall in(record_, "IMdigHookFunction", d);
    status = IMdigHookFunction(d, remove ? (step.type | VT_HOOK_REMOVE) : step.type, callback, user);
  }
  check("IMdigHookFunction", d, status, admitted(Call::HookFunction, knowledge(d), 0, false, exact));
  // Adding a null callback clears the flag just as a removal does, so a removal after it is
  // expected to be refused.
  if (status == VT_STATUS_OK && pair >= 0) o.hooks[pair] = !remove && callback != nullptr;
}

// Halts, and once the halt answers that no grab runs, gives the digitizer a
// new buffer in place of its old one.
void ApplicationThread::replaceBuffer(int32_t d) {
  DigitizerShare& share = *world().digitizers[d];
  // The lock is deferred so that the wait for it is recorded as a call of its own, and a wait
  // without end is reported by name, while the guard lives on to the end of the method.
  std::unique_lock guard(share.grabLock, std::defer_lock);
  {
    InCall in(record_, "waiting for the grab lock", d);
    guard.lock();
  }
  int32_t status = 0;
  {
    InCall in(record_, "IMdigHalt", d);
    status = IMdigHalt(d);
  }
  check("IMdigHalt", d, status, admitted(Call::Halt, knowledge(d)));
  // After any status but 0 a grab may still be writing to the buffer, so it stays. The image that
  // came with the application defaults is not replaced here either.
  if (status != 0 || share.bufferIsSetImage.load()) return;
  // Taken out of the share before it is freed, so that a reader of `share.buffer` finds 0 and not
  // the id of a freed buffer.
  const int32_t old = share.buffer.exchange(0);
  if (old != 0) freeBuffer(old, "thread " + std::to_string(index_) + " after its IMdigHalt of d" + std::to_string(d));
  share.buffer.store(allocateBuffer(share));
}

// Here `step.digitizer` is no valid index, so the method touches neither `owned_` nor the shares
// and passes its knowledge as a constant.
void ApplicationThread::outOfRange(const Step& step) {
  const int32_t d = step.digitizer;
  const Knowledge known = Knowledge::OutOfRange;
  int32_t value = 0;
  int32_t status = 0;
  Call call = Call::Halt;
  {
    InCall in(record_, "a call outside 0..63", 0);
    switch (step.arg) {
      case 0: status = IMdigGrab(d, 1), call = Call::Grab; break;
      case 1: status = IMdigGrabWait(d, VT_GRAB_END), call = Call::GrabWait; break;
      case 2: status = IMdigGrabContinuous(d, 1), call = Call::GrabContinuous; break;
      case 3: status = IMdigHalt(d), call = Call::Halt; break;
      case 4: status = IMdigControl(d, VT_CTL_SHARPEN, 10), call = Call::Control; break;
      case 5: status = IMdigInquire(d, VT_INQ_WIDTH, &value), call = Call::Inquire; break;
      case 6: status = IMdigHookFunction(d, VT_HOOK_FRAME_END, stressHook, nullptr), call = Call::HookFunction; break;
      // IMdigFree returns no status, so there is nothing to check and the method ends here.
      default: IMdigFree(d); return;
    }
  }
  world().figures.calls++;
  expectStatus("a digitizer call outside 0..63", d, status, admitted(call, known));
}

// What the simulators answer is ignored. A fault shows only through the calls it strikes later,
// whose admitted sets leave room for transport statuses and failed allocations.
void ApplicationThread::fault(const Step& step) {
  World& w = world();
  w.figures.faults++;
  switch (step.op) {
    case Op::TransportFault:
      (void)TsimFailCall(vortane::testing::kFaultableTransportFunctions[step.arg], TSIM_ANY_FEATURE, static_cast<uint32_t>(step.type),
                         static_cast<int32_t>(step.value));
      break;
    case Op::TransportDelay:
      (void)TsimDelayCall(vortane::testing::kFaultableTransportFunctions[step.arg], TSIM_ANY_FEATURE, static_cast<uint32_t>(step.type),
                          static_cast<uint32_t>(step.value));
      break;
    case Op::CameraFault:
      switch (step.arg) {
        case 0: (void)TsimStopFrames(step.digitizer); break;
        case 1: (void)TsimResumeFrames(step.digitizer); break;
        case 2: (void)TsimDisconnect(step.digitizer); break;
        case 3: (void)TsimReconnect(step.digitizer); break;
        default: (void)TsimFireLine(step.digitizer); break;
      }
      break;
    case Op::ImagingFault: IsimFailAllocations(static_cast<uint32_t>(step.arg), 1); break;
    // `run` passes five operations to this method, so only KernelFault arrives here.
    default:
      platform::failNextCreationsForTesting(static_cast<platform::ResourceKind>(step.arg), 1, step.type);
      break;
  }
}

void ApplicationThread::run(const Step& step) {
  // These operations are dealt with first because their digitizer number may be outside the range
  // or unused; below this switch it indexes the shares.
  switch (step.op) {
    case Op::OutOfRange: outOfRange(step); return;
    case Op::Pause: platform::sleepMs(static_cast<uint32_t>(step.arg)); return;
    case Op::TransportFault:
    case Op::TransportDelay:
    case Op::CameraFault:
    case Op::ImagingFault:
    case Op::KernelFault: fault(step); return;
    default: break;
  }
  const int32_t d = step.digitizer;
  DigitizerShare& share = *world().digitizers[d];
  int32_t status = 0;
  switch (step.op) {
    case Op::Alloc: alloc(step); return;
    case Op::Free: {
      InCall in(record_, "IMdigFree", d);
      IMdigFree(d);
      // There is no status to go by, so the record is cleared without condition. The share keeps
      // its buffer for the next allocation.
      owned_[d].allocated = false;
      world().figures.calls++;
      return;
    }
    case Op::Grab:
    case Op::GrabContinuous: {
      const bool continuous = step.op == Op::GrabContinuous;
      std::unique_lock guard(share.grabLock, std::defer_lock);
      {
        InCall in(record_, "waiting for the grab lock", d);
        guard.lock();
      }
      // The lock is held from here until the grab has returned, so the buffer handed over cannot
      // be replaced between being read and being used.
      ensureBuffer(share);
      {
        InCall in(record_, continuous ? "IMdigGrabContinuous" : "IMdigGrab", d);
        status = continuous ? IMdigGrabContinuous(d, share.buffer.load()) : IMdigGrab(d, share.buffer.load());
      }
      check(continuous ? "IMdigGrabContinuous" : "IMdigGrab", d, status,
            admitted(continuous ? Call::GrabContinuous : Call::Grab, knowledge(d)));
      return;
    }
    case Op::GrabWait: {
      {
        InCall in(record_, "IMdigGrabWait", d);
        status = IMdigGrabWait(d, step.type);
      }
      check("IMdigGrabWait", d, status, admitted(Call::GrabWait, knowledge(d), step.type));
      return;
    }
    case Op::Halt: {
      {
        InCall in(record_, "IMdigHalt", d);
        status = IMdigHalt(d);
      }
      check("IMdigHalt", d, status, admitted(Call::Halt, knowledge(d)));
      return;
    }
    case Op::Control: {
      std::unique_lock guard(share.grabLock, std::defer_lock);
      // A control that restarts the acquisition takes the lock like a grab. Otherwise it could set
      // the camera writing again between the halt in `replaceBuffer` and the release of the
      // buffer. Other controls run without waiting.
      if (isRestartingControl(step.type)) {
        InCall in(record_, "waiting for the grab lock", d);
        guard.lock();
      }
      {
        InCall in(record_, "IMdigControl", d);
        status = IMdigControl(d, step.type, step.value);
      }
      check("IMdigControl", d, status, admitted(Call::Control, knowledge(d), step.type));
      return;
    }
    case Op::Inquire: {
      const auto result = std::make_unique<char[]>(100);  // the most an inquire fills
      {
        InCall in(record_, "IMdigInquire", d);
        status = IMdigInquire(d, step.type, step.arg != 0 ? result.get() : nullptr);
      }
      check("IMdigInquire", d, status, admitted(Call::Inquire, knowledge(d), step.type, step.arg == 0));
      return;
    }
    case Op::HookAdd: hookFunction(step, false); return;
    case Op::HookRemove: hookFunction(step, true); return;
    case Op::ReplaceBuffer: replaceBuffer(d); return;
    default: return;
  }
}

void ApplicationThread::takeSet(const ApplicationSet& set, int32_t status, ReleaseCount::Seen releases,
                                ReleaseCount::Seen contextReleases) {
  World& w = world();
  if (set.application == 0) return;  // nothing was allocated: a context existed
  // Recorded even when the status is a failure, since the application was allocated all the same.
  w.set = set;
  w.setHeld.store(true);
  // No image means that digitizer 0 did not come with the set, so its record and its buffer stay
  // as they are.
  if (status < 0 || set.image == 0) return;
  DigitizerShare& zero = *w.digitizers[0];
  becameAllocated(0, releases, contextReleases);
  {
    std::lock_guard guard(zero.grabLock);
    const int32_t old = zero.buffer.exchange(set.image);
    // An old buffer that came from an earlier set is not freed here; only one that
    // `allocateBuffer` made is.
    if (old != 0 && !zero.bufferIsSetImage.load()) freeBuffer(old, "thread 0 before its application defaults");
    zero.bufferIsSetImage.store(true);
  }
  shortenTimeout(0, 40);
}

// The application defaults at the epoch's start, by thread 0 before any
// other call; in a contest, thread 1 allocates digitizer 0 at the same
// moment, and at most one of them may win it.
void ApplicationThread::defaults(Barriers& barriers) {
  World& w = world();
  // Both are static because the two contestants are different objects on different threads. They
  // are cleared at the end of each call for the next contest.
  static std::atomic<int32_t> contestStatus{0};
  static std::atomic<int> contestants{0};
  const Defaults mode = w.plan.defaults;
  const bool contest = mode == Defaults::Contest;
  if (index_ == 0 && mode != Defaults::None) {
    ApplicationSet set;
    int32_t digitizer = -1;
    const ReleaseCount::Seen releases = w.digitizers[0]->releases.see();
    const ReleaseCount::Seen contextReleases = w.contextReleases.see();
    if (contest) {
      // Both sides count themselves in and spin until the count is 2, so the calls start close
      // together. A contest therefore needs at least two application threads.
      contestants++;
      while (contestants.load() < 2) std::this_thread::yield();
    }
    int32_t status = 0;
    {
      InCall in(record_, "IMappAllocDefault", 0);
      status = mode == Defaults::Application
                   ? IMappAllocDefault(0, &set.application, nullptr, nullptr, nullptr, nullptr)
                   : IMappAllocDefault(0, &set.application, &set.system, &set.display, &digitizer, &set.image);
    }
    w.figures.calls++;
    Admitted admittedStatus = admitted(Call::AllocDefault, Knowledge::Free);
    // Losing the race is a proper outcome here, though `admitted` does not list it for the
    // application defaults.
    if (contest) admittedStatus.add(VT_STATUS_WRONG_STATE);  // IMdigAlloc took digitizer 0 first
    expectStatus("IMappAllocDefault", 0, status, admittedStatus);
    if (status >= 0 && mode != Defaults::Application && set.image != 0 && digitizer != 0) {
      fail("IMappAllocDefault wrote digitizer id " + std::to_string(digitizer));
    }
    takeSet(set, status, releases, contextReleases);
    barriers.defaults.arriveAndWait();
    // Read only after the barrier, by when thread 1 has stored its status. Both sides may fail,
    // for example through a fault, but both must not succeed.
    if (contest && status >= 0 && set.image != 0 && contestStatus.load() >= 0) {
      fail("IMappAllocDefault and IMdigAlloc of d0 on another thread both won digitizer 0 (" +
           std::to_string(status) + ", " + std::to_string(contestStatus.load()) + ")");
    }
  } else if (index_ == 1 && contest) {
    w.figures.contests++;
    contestants++;
    while (contestants.load() < 2) std::this_thread::yield();
    const auto start = std::chrono::steady_clock::now();
    // Spins rather than sleeps, as the head start is in microseconds and a sleep could overshoot
    // it by far.
    while (std::chrono::steady_clock::now() - start < std::chrono::microseconds(w.plan.contestDelayUs)) {
      std::this_thread::yield();
    }
    int32_t id = -1;
    int32_t status = 0;
    {
      InCall in(record_, "IMdigAlloc of d0 against IMappAllocDefault", 0);
      status = IMdigAlloc(w.system, 0, 0, 0, &id);
    }
    contestStatus.store(status);
    w.figures.calls++;
    Admitted admittedStatus = admitted(Call::Alloc, Knowledge::Free);
    admittedStatus.add(VT_STATUS_WRONG_STATE);  // the set took it first
    expectStatus("IMdigAlloc", 0, status, admittedStatus);
    barriers.defaults.arriveAndWait();
    // If thread 1 won, it gives digitizer 0 back, because thread 0 owns it for the rest of the
    // epoch. This waits for the barrier above, so that the free cannot let the other call win as
    // well.
    if (status >= 0) {
      InCall in(record_, "IMdigFree of the contest's d0", 0);
      IMdigFree(0);
    }
  } else {
    barriers.defaults.arriveAndWait();
  }
  // Holds all threads until thread 1 has freed digitizer 0; without it, thread 0 could start its
  // steps on a digitizer it believes free. Each branch above arrives exactly once, and a new
  // branch must do the same or the rounds fall out of step.
  barriers.defaults.arriveAndWait();
  contestants.store(0);
  contestStatus.store(0);
}

void ApplicationThread::runEpoch(Barriers& barriers) {
  World& w = world();
  // What the last epoch left in the record is dropped, so a digitizer counts as free until this
  // epoch allocates it.
  for (Owned& o : owned_) o = Owned{};
  defaults(barriers);
  const std::vector<Step>& steps = w.plan.threads[index_];
  // `ending` is read before each step, so the watchdog can cut a plan short when the imaging log
  // fills up.
  for (size_t i = 0; i < steps.size() && !w.ending.load(); ++i) {
    record_.step.store(static_cast<int32_t>(i));
    run(steps[i]);
  }
  // Once every plan is done, callbacks start nothing more.
  barriers.defaults.arriveAndWait();
  // Thread 0 sets the flag between two barriers: the first waits for the last plan to finish, the
  // second makes sure that no thread begins its halts before the flag is set.
  if (index_ == 0) w.ending.store(true);
  barriers.defaults.arriveAndWait();
  // The end: no grab of this thread's runs on.
  for (int32_t d = index_; d < w.shape.cameras; d += w.shape.threads) {
    int32_t status = 0;
    {
      InCall in(record_, "IMdigHalt at the epoch's end", d);
      status = IMdigHalt(d);
    }
    check("IMdigHalt", d, status, admitted(Call::Halt, knowledge(d)));
  }
}

}  // namespace

// `stop` is read only after the start barrier, so it must be set before the arrival that opens the
// barrier; set later, it lets one more epoch run. The object outlives the epochs, and `runEpoch`
// resets what it knows.
void runApplicationThread(int thread, Barriers& barriers, const std::atomic<bool>& stop) {
  ApplicationThread self(thread);
  for (;;) {
    barriers.start.arriveAndWait();
    if (stop.load()) return;
    self.runEpoch(barriers);
    barriers.end.arriveAndWait();
  }
}

}  // namespace vortane::stress
