// The steps that digitizer allocation and the application defaults share:
// opening the digitizer's camera, its imaging-library buffers, its frame
// memory and its threads and events. Each step undoes its own partial work
// on failure; the caller undoes the earlier steps.
#pragma once

#include <cstdint>

#include "digitizer/digitizer_slot.h"
#include "api/image_kinds.h"
#include "camera/camera_manager.h"

namespace vortane {

// What opening a digitizer's camera found out.
struct DigitizerCamera {
  const ImageKindInfo* kind = nullptr;
  int32_t cameraIndex = -1;
  int32_t width = 0;
  int32_t height = 0;
  int32_t frameSize = 0;
  int32_t triggerSourceCode = 0;
  int32_t triggerSourceStatus = 0;  // the trigger-source read's status (0 or positive)
};

// Probes device `deviceIndex`, maps its pixel format, opens it, switches the
// frame-delay test off and reads width, height and trigger source. On
// failure the camera is closed again. Codes: the probe's and openCamera's,
// -6 for a pixel format outside the image kinds or an unusable frame size,
// the feature reads' failures.
int32_t openDigitizerCamera(CameraManager& manager, int32_t deviceIndex, DigitizerCamera& camera) noexcept;

// Allocates `count` buffers of the camera's kind on `systemId`, in order; if
// one fails, frees those already made (in allocation order) and answers
// false. Then sets the samples' range on 16-bit buffers and fills each with
// 255.0.
bool allocateImageBuffers(const DigitizerCamera& camera, int32_t systemId, int32_t* bufferIds, int count) noexcept;
void freeImageBuffers(const int32_t* bufferIds, int count) noexcept;

// Fills a free slot for an opened camera: frame memory, settings, events,
// locks, and finally the hook dispatch thread. On failure the slot is free
// again (the camera and the buffers stay the caller's) and -10004 is
// returned.
int32_t fillDigitizerSlot(DigitizerSlot& slot, AppContext& context, int32_t digitizerNumber,
                          const DigitizerCamera& camera, const int32_t hookBuffers[2]) noexcept;

// Releases what fillDigitizerSlot made, except the hook thread, which the
// caller has stopped (or is), and resets the slot. The camera and buffers
// are released by the caller.
void clearDigitizerSlot(DigitizerSlot& slot) noexcept;

// The hook dispatch thread's entry (hooks.cpp).
uint32_t hookDispatchThread(void* slot);

}  // namespace vortane
