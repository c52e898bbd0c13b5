// IMappAllocDefault and IMappFreeDefault: the imaging library's application,
// system and display, and digitizer 0 with an image buffer on the display.
#include "api/app_context.h"
#include "api/digitizer_setup.h"
#include "base/status.h"
#include "grab/grab.h"
#include "platform/abi/imaging_abi.h"

namespace vortane {

int32_t AppContext::allocDefault(int32_t initFlag, int32_t* applicationId, int32_t* systemId, int32_t* displayId,
                                 int32_t* digitizerId, int32_t* imageId) noexcept {
  platform::ScopedLock guard(lifecycleLock);
  int32_t result = ensureCameraManager();
  if (result != 0) return result;

  if (applicationId != nullptr) *applicationId = 0;
  if (systemId != nullptr) *systemId = 0;
  if (displayId != nullptr) *displayId = 0;
  if (applicationId != nullptr) ImgAllocApplication(initFlag, applicationId);
  if (systemId != nullptr && applicationId != nullptr && *applicationId != 0) {
    ImgAllocSystem("M_DEFAULT", imaging_abi::kDefault, initFlag, systemId);
  }
  if (displayId != nullptr && systemId != nullptr && *systemId != 0) {
    ImgAllocDisplay(*systemId, imaging_abi::kDefault, "M_DEFAULT", imaging_abi::kDefault, displayId);
  }
  // The exported call refuses a digitizer without all other out-arguments.
  if (digitizerId == nullptr) return status::kOk;
  // An IMdigAlloc of number 0 on another thread may have taken the slot
  // since this call created the context; it keeps it.
  if (digitizers[0].inUse || gates[0].load() != 0) return status::kWrongState;

  CameraManager& manager = *cameraManager;
  uint32_t cameraCount = 0;
  result = manager.countCameras(cameraCount);
  if (result < 0 || cameraCount == 0) return result;

  // The image buffer, shown on the display, then the two hook buffers.
  int32_t buffers[3] = {0, 0, 0};
  const auto showImage = [](const int32_t* made, void* display) noexcept {
    ImgSelectDisplay(*static_cast<int32_t*>(display), made[0]);
  };
  result = allocateSlot(0, *systemId, buffers, 3, {showImage, displayId}, false);
  if (result < 0) return result;
  *digitizerId = 0;
  *imageId = buffers[0];
  return result;
}

void AppContext::releaseApplicationSet() noexcept {
  const ApplicationSet& set = retiredSet;
  // A continuous grab into the image buffer has ended before the buffer
  // goes. The context is retired: no call starts another grab meanwhile.
  if (set.image != 0) {
    for (DigitizerSlot& slot : digitizers) {
      if (isGrabbingInto(slot, set.image)) joinGrab(slot);
    }
    ImgFreeBuffer(set.image);
  }
  freeDigitizer(set.digitizer);
  if (set.display != 0) ImgFreeDisplay(set.display);
  if (set.system != 0) ImgFreeSystem(set.system);
  if (set.application != 0) ImgFreeApplication(set.application);
}

}  // namespace vortane
