#include "grab/frame_pipeline.h"

#include <algorithm>
#include <cstddef>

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

// The fetched frame goes through workFrame when it is mirrored or
// sharpened, which need a source apart from outputFrame.
bool fetchesIntoWorkFrame(const FrameSteps& steps) {
  return steps.mirrorCode != kNoMirror || steps.sharpenStrength > 0;
}

// The frame a band of processPipelineFrame works on.
struct BandedFrame {
  const FramePipeline* pipeline;
  FrameSteps steps;
};

// Processes rows [firstRow, endRow) of the frame; on the grab's thread or a
// band pool's worker.
void processRows(const void* argument, int32_t firstRow, int32_t endRow) noexcept {
  const BandedFrame& frame = *static_cast<const BandedFrame*>(argument);
  const FramePipeline& pipeline = *frame.pipeline;
  if (fetchesIntoWorkFrame(frame.steps)) {
    TransformRows(pipeline.workFrame, pipeline.outputFrame, pipeline.width, pipeline.height, pipeline.imageKind,
                  frame.steps, firstRow, endRow);
  } else {
    const ptrdiff_t rowBytes = pipeline.frameSize / pipeline.height;
    InvertFrame(pipeline.outputFrame + firstRow * rowBytes, pipeline.width, endRow - firstRow, pipeline.imageKind);
  }
}

int32_t bandsOf(const RowBandPool* pool, int32_t frameSize) {
  if (pool == nullptr || !gainsFromBands(frameSize)) return 1;
  return std::min(pool->workerCount() + 1, frameSize / kMinBandBytes);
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
  pipeline.workFrame = slot.workFrame.get();
  pipeline.rearm = slot.grabMode.load(std::memory_order_relaxed) == 2;
  pipeline.mirrorCode =
      mirrorCodeOf(slot.mirrorX.load(std::memory_order_relaxed), slot.mirrorY.load(std::memory_order_relaxed));
  pipeline.softwareTrigger = slot.triggerMode.load(std::memory_order_relaxed) == VT_ON &&
                             slot.triggerSourceCode.load(std::memory_order_relaxed) == VT_VALUE_TRIGGER_SOFTWARE;
  pipeline.bands = bandsOf(slot.bandPool, slot.frameSize);
  pipeline.bandPool = pipeline.bands > 1 ? slot.bandPool : nullptr;
  return pipeline;
}

FrameSteps readFrameSteps(const DigitizerSlot& slot, const FramePipeline& pipeline) noexcept {
  return {pipeline.mirrorCode, slot.sharpenStrength.load(std::memory_order_relaxed),
          slot.invertMode.load(std::memory_order_relaxed) == VT_ON};
}

int32_t fetchPipelineFrame(CameraManager& manager, const FramePipeline& pipeline, const FrameSteps& steps) noexcept {
  uint8_t* target = fetchesIntoWorkFrame(steps) ? pipeline.workFrame : pipeline.outputFrame;
  const auto length = static_cast<uint32_t>(pipeline.frameSize);
  if (pipeline.rearm) return manager.fetchFrameRearm(pipeline.cameraIndex, target, length, kAnyFrameAge);
  return manager.fetchFrame(pipeline.cameraIndex, target, length);
}

void processPipelineFrame(const FramePipeline& pipeline, const FrameSteps& steps) noexcept {
  if (!fetchesIntoWorkFrame(steps) && !steps.invert) return;
  const BandedFrame frame{&pipeline, steps};
  if (pipeline.bandPool == nullptr) return processRows(&frame, 0, pipeline.height);
  pipeline.bandPool->run({&processRows, &frame, pipeline.height, pipeline.bands});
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
