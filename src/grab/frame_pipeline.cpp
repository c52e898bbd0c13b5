#include "grab/frame_pipeline.h"

#include <algorithm>
#include <cstring>

#include "imaging/image_kind.h"
#include "platform/abi/imaging_abi.h"

namespace vortane {
namespace {

// Any value other than VT_MIRROR_ON counts as off: X on with Y off gives kMirrorHorizontal, 1.
int32_t mirrorCodeOf(int32_t mirrorX, int32_t mirrorY) {
  const bool horizontal = mirrorX == VT_MIRROR_ON;
  const bool vertical = mirrorY == VT_MIRROR_ON;
  if (horizontal && vertical) return kMirrorBoth;
  if (horizontal) return kMirrorHorizontal;
  if (vertical) return kMirrorVertical;
  return kNoMirror;
}

bool processes(const FrameSteps& steps) {
  return steps.mirrorCode != kNoMirror || steps.sharpenStrength > 0 || steps.invert;
}

// The camera's frame on its way into outputFrame, read under the camera's
// lock by the fetching thread and, in bands, by the band pool's workers.
struct FetchedFrame {
  const GrabSettings* settings;
  FrameSteps steps;
  const uint8_t* frame;
};

// Processes rows [firstRow, endRow) of the fetched frame into the same
// rows of outputFrame.
void processRows(const void* argument, int32_t firstRow, int32_t endRow) noexcept {
  const FetchedFrame& fetched = *static_cast<const FetchedFrame*>(argument);
  const GrabSettings& settings = *fetched.settings;
  TransformRows(fetched.frame, settings.outputFrame, settings.width, settings.height, settings.imageKind, fetched.steps,
                firstRow, endRow);
}

// The fetch's reader: a copy when nothing is to be done, else the one pass
// of the steps, in bands when the grab has a band pool.
void readFetchedFrame(const uint8_t* frame, void* argument) noexcept {
  if (frame == nullptr) return;
  FetchedFrame& fetched = *static_cast<FetchedFrame*>(argument);
  fetched.frame = frame;
  const GrabSettings& settings = *fetched.settings;
  if (!processes(fetched.steps)) {
    std::memcpy(settings.outputFrame, frame, static_cast<size_t>(settings.frameSize));
  } else if (settings.bandPool == nullptr) {
    processRows(&fetched, 0, settings.height);
  } else {
    settings.bandPool->run({&processRows, &fetched, settings.height, settings.bands});
  }
}

// Two bands per thread, each of kMinBandBytes or more. A digitizer has a
// pool only for frames that gain from it, which make two bands at least.
int32_t bandsOf(const RowBandPool* pool, int32_t frameSize) {
  if (pool == nullptr) return 1;
  return std::min(2 * (pool->workerCount() + 1), frameSize / kMinBandBytes);
}

}  // namespace

GrabSettings readGrabSettings(const DigitizerSlot& slot) noexcept {
  GrabSettings settings;
  settings.cameraIndex = slot.cameraIndex;
  settings.width = slot.width;
  settings.height = slot.height;
  settings.frameSize = slot.frameSize;
  settings.imageKind = slot.imageKind;
  settings.outputFrame = slot.outputFrame.get();
  settings.rearm = slot.grabMode.load(std::memory_order_relaxed) == 2;
  settings.mirrorCode =
      mirrorCodeOf(slot.mirrorX.load(std::memory_order_relaxed), slot.mirrorY.load(std::memory_order_relaxed));
  settings.softwareTrigger = slot.triggerMode.load(std::memory_order_relaxed) == VT_ON &&
                             slot.triggerSourceCode.load(std::memory_order_relaxed) == VT_VALUE_TRIGGER_SOFTWARE;
  settings.bandPool = slot.bandPool;
  settings.bands = bandsOf(slot.bandPool, slot.frameSize);
  return settings;
}

FrameSteps readFrameSteps(const DigitizerSlot& slot, const GrabSettings& settings) noexcept {
  return {settings.mirrorCode, slot.sharpenStrength.load(std::memory_order_relaxed),
          slot.invertMode.load(std::memory_order_relaxed) == VT_ON};
}

int32_t fetchGrabFrame(CameraManager& manager, const GrabSettings& settings, const FrameSteps& steps) noexcept {
  FetchedFrame fetched{&settings, steps, nullptr};
  const FrameReader reader{&readFetchedFrame, &fetched};
  if (settings.rearm) return manager.fetchFrameRearm(settings.cameraIndex, reader, kAnyFrameAge);
  return manager.fetchFrame(settings.cameraIndex, reader);
}

void putGrabFrame(const GrabSettings& settings, int32_t bufferId) noexcept {
  if (settings.imageKind == ImageKindRgb24) {
    ImgPutColor2d(bufferId, imaging_abi::kFormatPackedRgb, imaging_abi::kAllBands, 0, 0, settings.width,
                  settings.height, settings.outputFrame);
  } else {
    ImgPut2d(bufferId, 0, 0, settings.width, settings.height, settings.outputFrame);
  }
}

}  // namespace vortane
