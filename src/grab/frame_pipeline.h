// The path of one frame, shared by the single and the continuous grab:
// fetch with mirror, sharpen and negative, then put.
#pragma once

#include <cstdint>

#include "camera/camera_manager.h"
#include "digitizer/digitizer_slot.h"
#include "imaging/frame_transforms.h"
#include "grab/row_band_pool.h"

namespace vortane {

// The age limit the grab paths pass to re-armed fetches: none.
inline constexpr uint32_t kAnyFrameAge = 0xFFFFFFFFu;

// Frames are processed in bands of at least this many bytes, on the
// context's band pool; a frame of less than two runs on the grab's thread
// alone (the workers' wake-up costs more than they save).
inline constexpr int32_t kMinBandBytes = 256 * 1024;

[[nodiscard]] inline bool gainsFromBands(int32_t frameSize) noexcept { return frameSize / kMinBandBytes >= 2; }

// The digitizer's settings as a grab reads them once, at its start.
struct GrabSettings {
  int32_t cameraIndex = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t frameSize = 0;
  int32_t imageKind = 0;
  uint8_t* outputFrame = nullptr;
  bool rearm = false;       // grabMode 2: each fetch re-arms the next request
  int32_t mirrorCode = kNoMirror;
  bool softwareTrigger = false;
  RowBandPool* bandPool = nullptr;  // null: every frame on the grab's thread
  int32_t bands = 1;                // bands per processed frame
};

GrabSettings readGrabSettings(const DigitizerSlot& slot) noexcept;

// The transforms of the next frame: the grab's mirroring and the
// slot's sharpening and negative as they are now.
FrameSteps readFrameSteps(const DigitizerSlot& slot, const GrabSettings& settings) noexcept;

// Fetches the next frame and leaves it in outputFrame mirrored, sharpened
// (strength clamped to 0..100; 0 is off) and negative as `steps` say, in
// that order: one pass that reads the camera's frame in place, under its
// lock, in bands on the band pool when the grab has one; a copy when
// nothing is to be done. 0, or the fetch's negative status (-8 on
// time-out).
int32_t fetchGrabFrame(CameraManager& manager, const GrabSettings& settings, const FrameSteps& steps) noexcept;

// Writes outputFrame into an imaging-library buffer with the put for the
// image kind. Its result is not examined.
void putGrabFrame(const GrabSettings& settings, int32_t bufferId) noexcept;

}  // namespace vortane
