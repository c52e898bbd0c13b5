#include "grab/frame_pipeline.h"

#include <algorithm>
#include <cstring>

#include "imaging/frame_transforms.h"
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
  return -1;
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
  return pipeline;
}

int32_t requestFrameForTrigger(CameraManager& manager, const FramePipeline& pipeline) noexcept {
  return manager.requestFrameForTrigger(pipeline.cameraIndex, pipeline.rearm);
}

int32_t fetchPipelineFrame(CameraManager& manager, const FramePipeline& pipeline) noexcept {
  uint8_t* target = pipeline.mirrorCode >= 0 ? pipeline.workFrame : pipeline.outputFrame;
  const auto length = static_cast<uint32_t>(pipeline.frameSize);
  if (pipeline.rearm) return manager.fetchFrameRearm(pipeline.cameraIndex, target, length, kAnyFrameAge);
  return manager.fetchFrame(pipeline.cameraIndex, target, length);
}

void processPipelineFrame(const FramePipeline& pipeline, int32_t sharpenStrength, int32_t invertMode) noexcept {
  if (pipeline.mirrorCode >= 0) {
    MirrorFrame(pipeline.workFrame, pipeline.outputFrame, pipeline.width, pipeline.height, pipeline.imageKind,
                pipeline.mirrorCode);
  }
  if (sharpenStrength != 0) {
    const int32_t strength = std::clamp(sharpenStrength, 0, 100);
    std::memcpy(pipeline.workFrame, pipeline.outputFrame, static_cast<size_t>(pipeline.frameSize));
    SharpenFrame(pipeline.workFrame, pipeline.outputFrame, pipeline.width, pipeline.height, pipeline.imageKind,
                 strength);
  }
  if (invertMode == VT_ON) InvertFrame(pipeline.outputFrame, pipeline.width, pipeline.height, pipeline.imageKind);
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
