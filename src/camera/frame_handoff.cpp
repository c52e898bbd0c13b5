// The frame handoff between a slot's acquisition thread and its one fetcher
// (the application thread in a single grab, or a continuous-grab thread),
// and the handoff settings. The handoff fields and the contents of
// frameBuffer are under the slot's lock; grabPending and grabTimeoutMs are
// atomics; maxFrameAgeMs, autoRearm and requestArmed belong to the fetcher.
#include <cstring>
#include <utility>

#include "base/elapsed_time.h"
#include "base/status.h"
#include "camera/camera_manager.h"

namespace vortane {
namespace {

constexpr uint32_t kMaxFrameDelayMs = 1000;

// How a fetch goes on after a step.
enum class FetchStep { Fresh, Last, Copy, TimedOut };

// Whether the delivered frame is young enough: the age since its request,
// taken without sign, is at most maxFrameAgeMs.
bool isFreshEnough(CameraSlot& slot) noexcept {
  platform::WallTime requested;
  {
    platform::ScopedLock guard(slot.lock);
    requested = slot.requestTime;
  }
  return static_cast<uint32_t>(elapsedMs(requested, platform::wallClock())) <= slot.maxFrameAgeMs;
}

// The slot check, then `use` on the slot under its lock. 0, -7, -10001.
template <typename Use>
int32_t underSlotLock(CameraManager& manager, int32_t cameraIndex, Use&& use) noexcept {
  if (const int32_t status = manager.checkSlot(cameraIndex); status < 0) return status;
  CameraSlot& camera = manager.slots[cameraIndex];
  platform::ScopedLock guard(camera.lock);
  use(camera);
  return status::kOk;
}

// The reader of the fetches into plain memory: the first `length` bytes.
struct FrameCopy {
  void* destination;
  uint32_t length;

  static void copy(const uint8_t* frame, void* argument) noexcept {
    const auto& self = *static_cast<const FrameCopy*>(argument);
    if (frame != nullptr && self.length != 0) std::memcpy(self.destination, frame, self.length);
  }
  FrameReader reader() { return {&FrameCopy::copy, this}; }
};

}  // namespace

// Fetcher or application thread. Asks the acquisition thread for the next
// suitable frame, stamping the request with the wall clock. Does nothing
// outside 0..63.
void CameraManager::requestFrame(int32_t cameraIndex) noexcept {
  CameraSlot* camera = slot(cameraIndex);
  if (camera == nullptr) return;
  platform::ScopedLock guard(camera->lock);
  camera->requestTime = platform::wallClock();
  camera->frameReady = false;
  camera->frameEvent.reset();
  camera->grabPending.store(true);
  camera->frameWanted = true;
}

// Any thread. Withdraws the request and signals frameEvent, which wakes a
// waiting fetch. 0, -7, -10001.
int32_t CameraManager::cancelFrameRequest(int32_t cameraIndex) noexcept {
  return underSlotLock(*this, cameraIndex, [](CameraSlot& camera) {
    camera.frameReady = false;
    camera.grabPending.store(false);
    camera.frameWanted = false;
    camera.frameEvent.set();
  });
}

// Fetcher thread. Waits at most `milliseconds` for frameEvent; only a
// signalled event counts (a failed wait does not), and it is consumed
// (reset, grabPending cleared). False outside 0..63, and at once once the
// fetches have been ended.
bool CameraManager::waitFrame(int32_t cameraIndex, uint32_t milliseconds) noexcept {
  CameraSlot* camera = slot(cameraIndex);
  if (camera == nullptr || camera->fetchesEnded.load()) return false;
  // endFetches sets the flag before the event: a wait that the event ends
  // sees the flag.
  if (!camera->frameEvent.wait(milliseconds) || camera->fetchesEnded.load()) return false;
  camera->frameEvent.reset();
  camera->grabPending.store(false);
  return true;
}

// Any thread, when the camera's digitizer is being released: a fetch that
// waits for a frame now, or begins to, answers -8 at once. Does nothing
// outside 0..63.
void CameraManager::endFetches(int32_t cameraIndex) noexcept {
  CameraSlot* camera = slot(cameraIndex);
  if (camera == nullptr) return;
  camera->fetchesEnded.store(true);
  platform::ScopedLock guard(camera->lock);
  camera->frameEvent.set();
}

// Fetcher thread. Hands the next frame requested by this fetch to `reader`,
// waiting at most two halves of the grab time-out. 0; -8 when no frame came
// (the request stays outstanding); -7 outside 0..63; -10001.
int32_t CameraManager::fetchFrame(int32_t cameraIndex, const FrameReader& reader) noexcept {
  if (const int32_t status = checkSlot(cameraIndex); status < 0) return status;
  CameraSlot& camera = slots[cameraIndex];
  camera.autoRearm = false;
  return fetch(camera, cameraIndex, reader);
}

// Fetcher thread. As fetchFrame, but first takes the frame delivered for the
// request the previous fetch left outstanding if it is at most `maxAgeMs`
// old, and requests the next frame right after the read.
int32_t CameraManager::fetchFrameRearm(int32_t cameraIndex, const FrameReader& reader, uint32_t maxAgeMs) noexcept {
  if (const int32_t status = checkSlot(cameraIndex); status < 0) return status;
  CameraSlot& camera = slots[cameraIndex];
  camera.maxFrameAgeMs = maxAgeMs;
  camera.autoRearm = true;
  return fetch(camera, cameraIndex, reader);
}

// Fetcher thread. As the reader forms, copying the first `length` bytes of
// the frame into `destination`; -7 also for a length above the frame size.
int32_t CameraManager::fetchFrame(int32_t cameraIndex, void* destination, uint32_t length) noexcept {
  if (const int32_t status = checkSlot(cameraIndex); status < 0) return status;
  if (length > static_cast<uint32_t>(slots[cameraIndex].frameSize)) return status::kInvalidArgument;
  FrameCopy copy{destination, length};
  return fetchFrame(cameraIndex, copy.reader());
}

int32_t CameraManager::fetchFrameRearm(int32_t cameraIndex, void* destination, uint32_t length,
                                       uint32_t maxAgeMs) noexcept {
  if (const int32_t status = checkSlot(cameraIndex); status < 0) return status;
  if (length > static_cast<uint32_t>(slots[cameraIndex].frameSize)) return status::kInvalidArgument;
  FrameCopy copy{destination, length};
  return fetchFrameRearm(cameraIndex, copy.reader(), maxAgeMs);
}

int32_t CameraManager::fetch(CameraSlot& camera, int32_t cameraIndex, const FrameReader& reader) noexcept {
  const uint32_t halfTimeout = camera.grabTimeoutMs.load() / 2;
  const bool armed = std::exchange(camera.requestArmed, false);
  FetchStep step = FetchStep::Fresh;
  if (camera.grabPending.load()) {
    if (armed && !camera.autoRearm) {
      // Asked for before the trigger fired: the triggered frame answers it.
      step = waitFrame(cameraIndex, halfTimeout) ? FetchStep::Copy : FetchStep::Last;
    } else if (!camera.autoRearm) {
      cancelFrameRequest(cameraIndex);
    } else if (waitFrame(cameraIndex, 0)) {
      // Delivered already, for the request the previous fetch left.
      step = isFreshEnough(camera) ? FetchStep::Copy : FetchStep::Fresh;
    } else if (!waitFrame(cameraIndex, halfTimeout) && !waitFrame(cameraIndex, halfTimeout)) {
      step = FetchStep::TimedOut;
    } else if (isFreshEnough(camera)) {
      step = FetchStep::Copy;
    } else {
      requestFrame(cameraIndex);
      step = FetchStep::Last;
    }
  }
  if (step == FetchStep::Fresh) {
    requestFrame(cameraIndex);
    step = waitFrame(cameraIndex, halfTimeout) ? FetchStep::Copy : FetchStep::Last;
  }
  if (step == FetchStep::Last) step = waitFrame(cameraIndex, halfTimeout) ? FetchStep::Copy : FetchStep::TimedOut;
  if (step == FetchStep::TimedOut) return status::kTimeout;
  {
    // Under the lock, so that a delivery for a request renewed meanwhile
    // (a restarting setter) cannot tear what the reader reads.
    platform::ScopedLock guard(camera.lock);
    reader.read(camera.frameBuffer.get(), reader.argument);
  }
  if (camera.autoRearm) requestFrame(cameraIndex);
  return status::kOk;
}

// Fetcher thread. Sets the accepted age of an already delivered frame, and
// issues a new request (cancelling an outstanding one first). 0, -7, -10001.
int32_t CameraManager::rearmFrameRequest(int32_t cameraIndex, uint32_t maxAgeMs) noexcept {
  if (const int32_t status = checkSlot(cameraIndex); status < 0) return status;
  CameraSlot& camera = slots[cameraIndex];
  camera.maxFrameAgeMs = maxAgeMs;
  if (camera.grabPending.load()) cancelFrameRequest(cameraIndex);
  requestFrame(cameraIndex);
  return status::kOk;
}

// Fetcher thread, before it fires a trigger: makes sure a frame request is
// outstanding, so that a camera that answers at once finds it. A re-arming
// fetch keeps a request the previous fetch left; otherwise a new request
// replaces any, and the next fetchFrame waits for it. 1 when a request was
// made, with the state it replaced in `replaced` if given; 0 when one was
// outstanding already; -7, -10001.
int32_t CameraManager::requestFrameForTrigger(int32_t cameraIndex, bool rearm, FrameRequestState* replaced) noexcept {
  if (const int32_t status = checkSlot(cameraIndex); status < 0) return status;
  CameraSlot& camera = slots[cameraIndex];
  if (rearm && camera.grabPending.load()) return 0;
  {
    // The lock is recursive: the state is read and replaced in one hold.
    platform::ScopedLock guard(camera.lock);
    if (replaced != nullptr) {
      *replaced = {camera.grabPending.load(), camera.frameWanted, camera.frameReady,
                   camera.frameEvent.isSet(), camera.requestArmed, camera.requestTime};
    }
    requestFrame(cameraIndex);
  }
  camera.requestArmed = !rearm;
  return 1;
}

// Fetcher thread, after a trigger that failed: puts back the request state
// that requestFrameForTrigger replaced. Does nothing outside 0..63.
void CameraManager::restoreFrameRequest(int32_t cameraIndex, const FrameRequestState& state) noexcept {
  CameraSlot* camera = slot(cameraIndex);
  if (camera == nullptr) return;
  platform::ScopedLock guard(camera->lock);
  camera->grabPending.store(state.grabPending);
  camera->frameWanted = state.frameWanted;
  camera->frameReady = state.frameReady;
  camera->requestTime = state.requestTime;
  camera->requestArmed = state.requestArmed;
  if (state.frameEventSet) {
    camera->frameEvent.set();
  } else {
    camera->frameEvent.reset();
  }
}

// Any thread. 1 once a requested frame has been delivered, until the next
// request or cancel. 0, -7, -10001.
int32_t CameraManager::isFrameReady(int32_t cameraIndex, int32_t& ready) noexcept {
  return underSlotLock(*this, cameraIndex, [&](CameraSlot& camera) { ready = camera.frameReady ? 1 : 0; });
}

// Application thread. Frames completing this many milliseconds or fewer
// after their request are not delivered; values above 1000 (compared without
// sign) are stored as 1000. 0, -7, -10001.
int32_t CameraManager::setMinFrameDelay(int32_t cameraIndex, uint32_t milliseconds) noexcept {
  const uint32_t stored = milliseconds > kMaxFrameDelayMs ? kMaxFrameDelayMs : milliseconds;
  return underSlotLock(*this, cameraIndex,
                       [&](CameraSlot& camera) { camera.minFrameDelayMs = static_cast<int32_t>(stored); });
}

int32_t CameraManager::getMinFrameDelay(int32_t cameraIndex, int32_t& milliseconds) noexcept {
  return underSlotLock(*this, cameraIndex, [&](CameraSlot& camera) { milliseconds = camera.minFrameDelayMs; });
}

// Application thread. A non-zero flag switches the frame-delay test off.
// 0, -7, -10001.
int32_t CameraManager::setIgnoreFrameDelay(int32_t cameraIndex, int32_t flag) noexcept {
  return underSlotLock(*this, cameraIndex, [&](CameraSlot& camera) { camera.ignoreFrameDelay = flag != 0; });
}

int32_t CameraManager::getIgnoreFrameDelay(int32_t cameraIndex, int32_t& flag) noexcept {
  return underSlotLock(*this, cameraIndex, [&](CameraSlot& camera) { flag = camera.ignoreFrameDelay ? 1 : 0; });
}

// Application thread. The grab time-out a fetch waits in two halves.
// 0, -7, -10001.
int32_t CameraManager::setGrabTimeout(int32_t cameraIndex, uint32_t milliseconds) noexcept {
  if (const int32_t status = checkSlot(cameraIndex); status < 0) return status;
  slots[cameraIndex].grabTimeoutMs.store(milliseconds);
  return status::kOk;
}

int32_t CameraManager::getGrabTimeout(int32_t cameraIndex, int32_t& milliseconds) noexcept {
  if (const int32_t status = checkSlot(cameraIndex); status < 0) return status;
  milliseconds = static_cast<int32_t>(slots[cameraIndex].grabTimeoutMs.load());
  return status::kOk;
}

}  // namespace vortane
