/*
 * Carries one grabbed frame from the camera to an imaging-library buffer. A grab takes a
 * FramePipeline snapshot once, then for each frame fetches, processes and puts. The steps decide
 * which of the two frame memories the fetch fills, and processing repeats that choice, so both
 * must get the same FrameSteps. Either way the finished frame ends up in outputFrame, which the
 * put reads.
 */
#include "grab/frame_pipeline.h"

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

// The fetched frame goes through workFrame when it is mirrored or
// sharpened, which need a source apart from outputFrame.
bool fetchesIntoWorkFrame(const FrameSteps& steps) {
  // A negative strength counts as none, so it does not by itself send the frame through workFrame.
  return steps.mirrorCode != kNoMirror || steps.sharpenStrength > 0;
}

}  // namespace

FramePipeline readFramePipeline(const DigitizerSlot& slot) noexcept {
  FramePipeline pipeline;
  pipeline.cameraIndex = slot.cameraIndex;
  pipeline.width = slot.width;
  pipeline.height = slot.height;
  pipeline.frameSize = slot.frameSize;
  pipeline.imageKind = slot.imageKind;
  // Borrowed pointers: the slot's frames must outlive the pipeline.
  pipeline.outputFrame = slot.outputFrame.get();
  pipeline.workFrame = slot.workFrame.get();
  pipeline.rearm = slot.grabMode.load(std::memory_order_relaxed) == 2;
  pipeline.mirrorCode =
      mirrorCodeOf(slot.mirrorX.load(std::memory_order_relaxed), slot.mirrorY.load(std::memory_order_relaxed));
  pipeline.softwareTrigger = slot.triggerMode.load(std::memory_order_relaxed) == VT_ON &&
                             slot.triggerSourceCode.load(std::memory_order_relaxed) == VT_VALUE_TRIGGER_SOFTWARE;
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
  // If the strength were read again here and had gone from 0 to 50 since the fetch, the old
  // content of workFrame would overwrite the new frame.
  if (fetchesIntoWorkFrame(steps)) {
    // Applies the negative as well, so steps.invert needs no second pass here.
    TransformFrame(pipeline.workFrame, pipeline.outputFrame, pipeline.width, pipeline.height, pipeline.imageKind,
                   steps);
  } else if (steps.invert) {
    InvertFrame(pipeline.outputFrame, pipeline.width, pipeline.height, pipeline.imageKind);
  }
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
