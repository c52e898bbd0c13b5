#include "grab/frame_pipeline.h"

#include <algorithm>
#include <cstring>

#include "imaging/image_kind.h"
#include "platform/abi/imaging_abi.h"

namespace vortane {
namespace {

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
  const FramePipeline* pipeline;
  FrameSteps steps;
  const uint8_t* frame;
};

// Processes rows [firstRow, endRow) of the fetched frame into the same
// rows of outputFrame.
void processRows(const void* argument, int32_t firstRow, int32_t endRow) noexcept {
  const FetchedFrame& fetched = *static_cast<const FetchedFrame*>(argument);
  const FramePipeline& pipeline = *fetched.pipeline;
  TransformRows(fetched.frame, pipeline.outputFrame, pipeline.width, pipeline.height, pipeline.imageKind, fetched.steps,
                firstRow, endRow);
}

// The fetch's reader: a copy when nothing is to be done, else the one pass
// of the steps, in bands when the pipeline has a pool.
void readFetchedFrame(const uint8_t* frame, void* argument) noexcept {
  if (frame == nullptr) return;
  FetchedFrame& fetched = *static_cast<FetchedFrame*>(argument);
  fetched.frame = frame;
  const FramePipeline& pipeline = *fetched.pipeline;
  if (!processes(fetched.steps)) {
    std::memcpy(pipeline.outputFrame, frame, static_cast<size_t>(pipeline.frameSize));
  } else if (pipeline.bandPool == nullptr) {
    processRows(&fetched, 0, pipeline.height);
  } else {
    pipeline.bandPool->run({&processRows, &fetched, pipeline.height, pipeline.bands});
  }
}

// Two bands per thread, each of kMinBandBytes or more. A digitizer has a
// pool only for frames that gain from it, which make two bands at least.
int32_t bandsOf(const RowBandPool* pool, int32_t frameSize) {
  if (pool == nullptr) return 1;
  return std::min(2 * (pool->workerCount() + 1), frameSize / kMinBandBytes);
}

}  // namespace

FramePipeline readFramePipeline(const DigitizerSlot& slot) noexcept {
  FramePipeline pipeline;
  pipeline.cameraIndex = slot.cameraIndex;
  pipeline.width = slot.width;
  pipeline.height = slot.height;
  pipeline.frameSize = slot.frameSize;
  pipeline.imageKind = slot.imageKind;
  pipeline.outputFrame = slot.outputFrame.get();
  pipeline.rearm = slot.grabMode.load(std::memory_order_relaxed) == 2;
  pipeline.mirrorCode =
      mirrorCodeOf(slot.mirrorX.load(std::memory_order_relaxed), slot.mirrorY.load(std::memory_order_relaxed));
  pipeline.softwareTrigger = slot.triggerMode.load(std::memory_order_relaxed) == VT_ON &&
                             slot.triggerSourceCode.load(std::memory_order_relaxed) == VT_VALUE_TRIGGER_SOFTWARE;
  pipeline.bandPool = slot.bandPool;
  pipeline.bands = bandsOf(slot.bandPool, slot.frameSize);
  return pipeline;
}

FrameSteps readFrameSteps(const DigitizerSlot& slot, const FramePipeline& pipeline) noexcept {
  return {pipeline.mirrorCode, slot.sharpenStrength.load(std::memory_order_relaxed),
          slot.invertMode.load(std::memory_order_relaxed) == VT_ON};
}

int32_t fetchPipelineFrame(CameraManager& manager, const FramePipeline& pipeline, const FrameSteps& steps) noexcept {
  FetchedFrame fetched{&pipeline, steps, nullptr};
  const FrameReader reader{&readFetchedFrame, &fetched};
  if (pipeline.rearm) return manager.fetchFrameRearm(pipeline.cameraIndex, reader, kAnyFrameAge);
  return manager.fetchFrame(pipeline.cameraIndex, reader);
}

void putPipelineFrame(const FramePipeline& pipeline, int32_t bufferId) noexcept {
  if (pipeline.imageKind == ImageKindRgb24) {
    ImgPutColor2d(bufferId, imaging_abi::kFormatPackedRgb, imaging_abi::kAllBands, 0, 0, pipeline.width,
                  pipeline.height, pipeline.outputFrame);
  } else {
    ImgPut2d(bufferId, 0, 0, pipeline.width, pipeline.height, pipeline.outputFrame);
  }
}

}  // namespace vortane
