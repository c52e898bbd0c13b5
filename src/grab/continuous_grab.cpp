// IMdigGrabContinuous, the continuous-grab thread, and IMdigHalt.
#include <algorithm>

#include "base/status.h"
#include "digitizer/hook_signals.h"
#include "grab/frame_pipeline.h"
#include "grab/grab.h"
#include "platform/abi/imaging_abi.h"

namespace vortane {
namespace {

bool pacingWanted(const DigitizerSlot& slot, const GrabSettings& settings) {
  return settings.softwareTrigger && slot.softwareTriggerPacing.load(std::memory_order_relaxed) &&
         slot.softwareTriggerRate.load(std::memory_order_relaxed) > 0;
}

// Frame end: while no callback runs, the frame goes to the other hook buffer
// and the frame-end hook is announced; frames that end during a callback are
// not announced.
void announceFrameEnd(DigitizerSlot& slot, int32_t destination) {
  if (!slot.hookIdleEvent.isSet()) return;
  slot.hookBufferIndex ^= 1;
  platform::ScopedLock guard(slot.hookLock);
  ImgCopyBuffer(destination, slot.hookBuffers[slot.hookBufferIndex]);
  signalHookLocked(slot, kHookPairFrameEnd);
}

// Continuous-grab thread (G), one per grabbing digitizer: repeats trigger,
// fetch, post-processing and put into grabDestination until grabStopEvent is
// set or a fetch fails with anything but a time-out, signalling the hook
// events on the way; then waits for a running callback and signals the
// grab end. Exit code 0.
uint32_t continuousGrabThread(void* argument) {
  DigitizerSlot& slot = *static_cast<DigitizerSlot*>(argument);
  CameraManager& manager = *slot.cameraManager;
  const GrabSettings settings = readGrabSettings(slot);
  const int32_t destination = slot.grabDestination;
  uint32_t pacingInterval = 0;
  uint32_t pacingStart = 0;

  signalHook(slot, kHookPairGrabStart);
  if (settings.rearm) manager.rearmFrameRequest(settings.cameraIndex, kAnyFrameAge);

  while (!slot.grabStopEvent.isSet()) {
    if (settings.softwareTrigger) {
      // The request first, so that the pacing interval counts from just
      // before the trigger itself.
      (void)manager.requestFrameForTrigger(settings.cameraIndex, settings.rearm);
      if (pacingWanted(slot, settings)) {
        pacingInterval = 1000u / static_cast<uint32_t>(slot.softwareTriggerRate.load(std::memory_order_relaxed));
        pacingStart = platform::tickCount();
      }
      (void)manager.executeSoftwareTrigger(settings.cameraIndex);
    }
    if (slot.hookIdleEvent.isSet()) signalHook(slot, kHookPairFrameStart);

    const FrameSteps steps = readFrameSteps(slot, settings);
    const int32_t fetched = fetchGrabFrame(manager, settings, steps);
    if (fetched < 0 && fetched != status::kTimeout) break;
    // A pass whose fetch timed out has no new frame: nothing is processed,
    // put again or announced.
    if (fetched >= 0) {
      putGrabFrame(settings, destination);
      announceFrameEnd(slot, destination);
    }

    if (pacingWanted(slot, settings)) {
      const auto remaining = static_cast<int32_t>(pacingInterval + pacingStart - platform::tickCount());
      // Never more than one interval, whatever the settings or the tick count
      // did since the trigger.
      if (remaining > 1) platform::sleepMs(std::min(static_cast<uint32_t>(remaining), pacingInterval));
    }
  }

  // The request the last fetch left goes now, before the grab end can start
  // another grab, whose fetch the withdrawal would otherwise wake.
  (void)manager.cancelFrameRequest(settings.cameraIndex);
  slot.grabPassesEnded.store(true);
  (void)slot.hookIdleEvent.wait(platform::kInfinite);
  slot.grabEnding.store(true);
  signalHook(slot, kHookPairGrabEnd);
  return 0;
}

// Under grabLock: true when no grab thread runs any more, closing the
// handle of one that has ended; a thread past its grab end, which has only
// to return, is waited for.
bool closeEndedGrab(DigitizerSlot& slot) noexcept {
  if (!slot.grabThread.valid()) return true;
  if (!slot.grabThread.hasEnded() && !slot.grabEnding.load()) return false;
  (void)slot.grabThread.join(platform::kInfinite);  // past its grab end: it only returns
  slot.grabThread.close();
  return true;
}

}  // namespace

bool isGrabStopped(DigitizerSlot& slot) noexcept {
  platform::ScopedLock guard(slot.grabLock);
  return closeEndedGrab(slot);
}

bool isGrabbingInto(DigitizerSlot& slot, int32_t bufferId) noexcept {
  platform::ScopedLock guard(slot.grabLock);
  return slot.grabThread.valid() && slot.grabDestination == bufferId;
}

int32_t startContinuousGrab(DigitizerSlot& slot, CameraManager& manager, int32_t bufferId) noexcept {
  platform::ScopedLock guard(slot.grabLock);
  if (!closeEndedGrab(slot)) return status::kBusy;
  slot.grabDestination = bufferId;
  slot.cameraManager = &manager;
  slot.grabPassesEnded.store(false);
  slot.grabEnding.store(false);
  ++slot.grabGeneration;
  slot.grabStopEvent.reset();
  if (!platform::Thread::start(slot.grabThread, continuousGrabThread, &slot)) return status::kAllocationFailed;
  return status::kOk;
}

int32_t haltContinuousGrab(DigitizerSlot& slot) noexcept {
  if (insideCallbackOf(slot)) {
    // The grab's end waits for this very callback: ask, and let the grab
    // end when it can. The next halt, start or free closes its handle.
    askGrabToStop(slot);
  } else if (insideHookCallback()) {
    endGrabPasses(slot);
  } else {
    joinGrab(slot);
  }
  return status::kOk;
}

void askGrabToStop(DigitizerSlot& slot) noexcept {
  platform::ScopedLock guard(slot.grabLock);
  if (slot.grabThread.valid()) slot.grabStopEvent.set();
}

namespace {

// How far a stopped grab is waited for: until its passes have ended, or
// until its thread has.
enum class GrabPoint { PassesEnded, Ended };

void stopGrabAndAwait(DigitizerSlot& slot, GrabPoint point) noexcept {
  uint32_t generation = 0;
  {
    platform::ScopedLock guard(slot.grabLock);
    if (!slot.grabThread.valid()) return;
    generation = slot.grabGeneration;
    slot.grabStopEvent.set();
  }
  for (;;) {
    {
      platform::ScopedLock guard(slot.grabLock);
      // Closed by another caller, perhaps with a new grab started since.
      if (!slot.grabThread.valid() || slot.grabGeneration != generation) return;
      if (slot.grabThread.hasEnded()) {
        slot.grabThread.close();
        return;
      }
      if (point == GrabPoint::PassesEnded && slot.grabPassesEnded.load()) return;
    }
    platform::sleepMs(1);
  }
}

}  // namespace

void joinGrab(DigitizerSlot& slot) noexcept { stopGrabAndAwait(slot, GrabPoint::Ended); }

void endGrabPasses(DigitizerSlot& slot) noexcept { stopGrabAndAwait(slot, GrabPoint::PassesEnded); }

}  // namespace vortane
