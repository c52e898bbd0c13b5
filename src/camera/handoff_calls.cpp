// CameraManager's calls on a slot's frame handoff (frame_handoff.h): each
// makes the slot check, then the handoff's operation. The fetches run on
// the camera's fetcher thread, the settings on the application thread, the
// rest on any thread; -7 outside 0..63, -10001 for a slot not in use.
#include <cstring>

#include "base/status.h"
#include "camera/camera_manager.h"

namespace vortane {
namespace {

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

// The slot check, then `use` on the slot's handoff: 0, -7, -10001.
template <typename Use>
int32_t onHandoff(CameraManager& manager, int32_t cameraIndex, Use&& use) noexcept {
  if (const int32_t status = manager.checkSlot(cameraIndex); status < 0) return status;
  use(manager.slot(cameraIndex)->handoff);
  return status::kOk;
}

}  // namespace

// Does nothing outside 0..63.
void CameraManager::requestFrame(int32_t cameraIndex) noexcept {
  if (CameraSlot* camera = slot(cameraIndex)) camera->handoff.request();
}

// Wakes a waiting fetch. 0, -7, -10001.
int32_t CameraManager::cancelFrameRequest(int32_t cameraIndex) noexcept {
  return onHandoff(*this, cameraIndex, [](FrameHandoff& handoff) { handoff.cancel(); });
}

// False outside 0..63.
bool CameraManager::waitFrame(int32_t cameraIndex, uint32_t milliseconds) noexcept {
  CameraSlot* camera = slot(cameraIndex);
  return camera != nullptr && camera->handoff.waitFrame(milliseconds);
}

// Does nothing outside 0..63.
void CameraManager::endFetches(int32_t cameraIndex) noexcept {
  if (CameraSlot* camera = slot(cameraIndex)) camera->handoff.endFetches();
}

// 0; -8 when no frame came (the request stays outstanding); -7, -10001.
int32_t CameraManager::fetchFrame(int32_t cameraIndex, const FrameReader& reader) noexcept {
  if (const int32_t status = checkSlot(cameraIndex); status < 0) return status;
  return slots[cameraIndex].handoff.fetch(reader, false, 0);
}

// As fetchFrame, re-arming, accepting a delivered frame at most `maxAgeMs`
// old.
int32_t CameraManager::fetchFrameRearm(int32_t cameraIndex, const FrameReader& reader, uint32_t maxAgeMs) noexcept {
  if (const int32_t status = checkSlot(cameraIndex); status < 0) return status;
  return slots[cameraIndex].handoff.fetch(reader, true, maxAgeMs);
}

// As the reader forms, copying the first `length` bytes of the frame into
// `destination`; -7 also for a length above the frame size.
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

// 0, -7, -10001.
int32_t CameraManager::rearmFrameRequest(int32_t cameraIndex, uint32_t maxAgeMs) noexcept {
  return onHandoff(*this, cameraIndex, [&](FrameHandoff& handoff) { handoff.rearm(maxAgeMs); });
}

// 1 when a request was made, 0 when one was outstanding already; -7, -10001.
int32_t CameraManager::requestFrameForTrigger(int32_t cameraIndex, bool rearm, FrameRequestState* replaced) noexcept {
  if (const int32_t status = checkSlot(cameraIndex); status < 0) return status;
  return slots[cameraIndex].handoff.requestForTrigger(rearm, replaced);
}

// Does nothing outside 0..63.
void CameraManager::restoreFrameRequest(int32_t cameraIndex, const FrameRequestState& state) noexcept {
  if (CameraSlot* camera = slot(cameraIndex)) camera->handoff.restore(state);
}

// 1 once a requested frame has been delivered, until the next request or
// cancel. 0, -7, -10001.
int32_t CameraManager::isFrameReady(int32_t cameraIndex, int32_t& ready) noexcept {
  return onHandoff(*this, cameraIndex, [&](FrameHandoff& handoff) { ready = handoff.isReady() ? 1 : 0; });
}

int32_t CameraManager::setMinFrameDelay(int32_t cameraIndex, uint32_t milliseconds) noexcept {
  return onHandoff(*this, cameraIndex, [&](FrameHandoff& handoff) { handoff.setMinFrameDelay(milliseconds); });
}

int32_t CameraManager::getMinFrameDelay(int32_t cameraIndex, int32_t& milliseconds) noexcept {
  return onHandoff(*this, cameraIndex, [&](FrameHandoff& handoff) { milliseconds = handoff.minFrameDelay(); });
}

int32_t CameraManager::setIgnoreFrameDelay(int32_t cameraIndex, int32_t flag) noexcept {
  return onHandoff(*this, cameraIndex, [&](FrameHandoff& handoff) { handoff.setIgnoreFrameDelay(flag); });
}

int32_t CameraManager::getIgnoreFrameDelay(int32_t cameraIndex, int32_t& flag) noexcept {
  return onHandoff(*this, cameraIndex, [&](FrameHandoff& handoff) { flag = handoff.ignoresFrameDelay(); });
}

int32_t CameraManager::setGrabTimeout(int32_t cameraIndex, uint32_t milliseconds) noexcept {
  return onHandoff(*this, cameraIndex, [&](FrameHandoff& handoff) { handoff.setGrabTimeout(milliseconds); });
}

int32_t CameraManager::getGrabTimeout(int32_t cameraIndex, int32_t& milliseconds) noexcept {
  return onHandoff(*this, cameraIndex,
                   [&](FrameHandoff& handoff) { milliseconds = static_cast<int32_t>(handoff.grabTimeout()); });
}

}  // namespace vortane
