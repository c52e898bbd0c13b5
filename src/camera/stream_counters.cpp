// Reading and resetting the counters of a camera's stream, each under the
// handoff's lock, so that a reading is of one moment: taken plus the dropped
// frames always equal the delivered ones.
#include "base/status.h"
#include "camera/camera_manager.h"

namespace vortane {

// Any thread. 0, -7, -10001 (counters untouched).
int32_t CameraManager::readStreamCounters(int32_t cameraIndex, StreamCounters& counters) noexcept {
  if (const int32_t status = checkSlot(cameraIndex); status < 0) return status;
  counters = slots[cameraIndex].handoff.counters();
  return status::kOk;
}

// Any thread. Sets every counter to 0. 0, -7, -10001.
int32_t CameraManager::resetStreamCounters(int32_t cameraIndex) noexcept {
  if (const int32_t status = checkSlot(cameraIndex); status < 0) return status;
  slots[cameraIndex].handoff.resetCounters();
  return status::kOk;
}

}  // namespace vortane
