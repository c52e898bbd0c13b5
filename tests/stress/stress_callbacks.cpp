// The hook callback: on each call it takes the next act of its digitizer's
// list and carries it out, as the library lets a callback act: halts,
// restarts, grabs, controls and inquires, releases of its own digitizer, of
// others and of the whole context. Every status is checked against what the
// call can give when the target may have been released meanwhile.
#include <memory>
#include <mutex>

#include "imaging_sim/control.h"
#include "platform/abi/imaging_abi.h"
#include "platform/kernel.h"
#include "stress/stress_world.h"

namespace vortane::stress {
namespace {

// What a callback's call may answer: anything the call gives, and the
// codes of a digitizer or context released behind its back.
void expectFromCallback(const char* call, int32_t target, int32_t status, Call kind, int32_t type = 0) {
  world().figures.callbackCalls++;
  expectStatus(call, target, status, admitted(kind, Knowledge::Unknown, type));
}

void releaseContext(CallRecord& record) {
  World& w = world();
  const Releasing releasing(w.contextReleases);
  w.figures.callbackReleases++;
  // The set goes with its ids only while digitizer 0 grabs into nothing
  // else of the stress's: its owner must not grab into the freed image.
  DigitizerShare& zero = *w.digitizers[0];
  std::unique_lock guard(zero.grabLock, std::try_to_lock);
  if (guard.owns_lock() && w.setHeld.exchange(false)) {
    const ApplicationSet set = w.set;
    if (zero.bufferIsSetImage.load()) {
      zero.buffer.store(0);
      zero.bufferIsSetImage.store(false);
    }
    InCall in(record, "IMappFreeDefault with the set's ids", 0);
    IMappFreeDefault(set.application, set.system, set.display, 0, set.image);
    return;
  }
  InCall in(record, "IMappFreeDefault", 0);
  IMappFreeDefault(0, 0, 0, 0, 0);
}

void releaseDigitizer(CallRecord& record, int32_t target) {
  World& w = world();
  const Releasing releasing(w.digitizers[target]->releases);
  w.figures.callbackReleases++;
  InCall in(record, "IMdigFree", target);
  IMdigFree(target);
}

// Halts another digitizer (or controls 6643) and, once the call answers
// that no grab runs, frees its destination buffer and gives it a new one.
void haltAndFreeBuffer(CallRecord& record, DigitizerShare& target, bool byControl) {
  std::unique_lock guard(target.grabLock, std::try_to_lock);
  if (!guard.owns_lock()) return;
  int32_t status = 0;
  {
    InCall in(record, byControl ? "IMdigControl 6643" : "IMdigHalt", target.number);
    status = byControl ? IMdigControl(target.number, VT_CTL_HALT, 0) : IMdigHalt(target.number);
  }
  expectFromCallback(byControl ? "IMdigControl 6643" : "IMdigHalt", target.number, status,
                     byControl ? Call::Control : Call::Halt, VT_CTL_HALT);
  if (status != 0 || target.bufferIsSetImage.load()) return;
  const int32_t old = target.buffer.exchange(0);
  if (old != 0) {
    freeBuffer(old, std::string("a callback after ") + (byControl ? "IMdigControl 6643" : "IMdigHalt") + " of d" +
                        std::to_string(target.number) + " answered 0");
    world().figures.buffersFreedAfterHalt++;
  }
  target.buffer.store(allocateBuffer(target));
}

void perform(const ActStep& act, DigitizerShare& own) {
  World& w = world();
  CallRecord& record = own.hook;
  const int32_t target = act.own ? own.number : act.other;
  DigitizerShare& share = *w.digitizers[target];
  if (act.threadFault) {
    platform::failNextCreationsForTesting(platform::ResourceKind::Thread, 1);
    w.figures.faults++;
  }
  switch (act.act) {
    case Act::Nothing: break;
    case Act::Inquire: {
      const auto result = std::make_unique<char[]>(100);  // the most an inquire fills
      int32_t status = 0;
      {
        InCall in(record, "IMdigInquire", target);
        status = IMdigInquire(target, act.type, result.get());
      }
      expectFromCallback("IMdigInquire", target, status, Call::Inquire, act.type);
      break;
    }
    case Act::Control: {
      std::unique_lock guard(share.grabLock, std::defer_lock);
      if (isRestartingControl(act.type) && !guard.try_lock()) break;
      int32_t status = 0;
      {
        InCall in(record, "IMdigControl", target);
        status = IMdigControl(target, act.type, act.value);
      }
      expectFromCallback("IMdigControl", target, status, Call::Control, act.type);
      break;
    }
    case Act::Halt: {
      int32_t status = 0;
      {
        InCall in(record, "IMdigHalt", target);
        status = IMdigHalt(target);
      }
      expectFromCallback("IMdigHalt", target, status, Call::Halt);
      break;
    }
    case Act::HaltAndFreeBuffer: haltAndFreeBuffer(record, share, act.arg == 1); break;
    case Act::Restart:
    case Act::Grab: {
      std::unique_lock guard(share.grabLock, std::try_to_lock);
      if (!guard.owns_lock()) break;
      const bool restart = act.act == Act::Restart;
      int32_t status = 0;
      {
        InCall in(record, restart ? "IMdigGrabContinuous" : "IMdigGrab", target);
        status = restart ? IMdigGrabContinuous(target, share.buffer.load()) : IMdigGrab(target, share.buffer.load());
      }
      expectFromCallback(restart ? "IMdigGrabContinuous" : "IMdigGrab", target, status,
                         restart ? Call::GrabContinuous : Call::Grab);
      break;
    }
    case Act::Free: releaseDigitizer(record, target); break;
    case Act::FreeDefault: releaseContext(record); break;
    case Act::FreeOwnThenDefault:
      releaseDigitizer(record, own.number);
      releaseContext(record);
      break;
  }
}

}  // namespace

int32_t VT_CALL stressHook(int32_t hookType, int32_t digitizerId, void* user) {
  auto& own = *static_cast<DigitizerShare*>(user);
  World& w = world();
  w.figures.callbacks++;
  if (digitizerId != own.number) {
    fail("a callback registered on d" + std::to_string(own.number) + " was called for d" +
         std::to_string(digitizerId));
  }
  if (hookType != VT_HOOK_GRAB_START && hookType != VT_HOOK_GRAB_END && hookType != VT_HOOK_FRAME_START &&
      hookType != VT_HOOK_FRAME_END) {
    fail("a callback of d" + std::to_string(own.number) + " was called with hook type " + std::to_string(hookType));
  }
  // At the epoch's end the grabs are being halted: nothing starts them again.
  if (w.ending.load()) return 0;
  const uint32_t index = own.nextAct++;
  if (index >= own.acts.size()) return 0;
  own.hook.step.store(static_cast<int32_t>(index));
  perform(own.acts[index], own);
  return 0;
}

}  // namespace vortane::stress
