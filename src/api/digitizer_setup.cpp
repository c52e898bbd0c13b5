/*
 * Builds a digitizer in steps that the allocating code runs in order: open and check the camera,
 * allocate the imaging buffers, then fill the slot and start its hook thread. DigitizerCamera
 * carries the results of the first step into the other two. A failing step undoes its own work and
 * returns, leaving earlier steps to the caller.
 */
#include "api/digitizer_setup.h"

#include <memory>
#include <new>

#include "base/status.h"
#include "features/feature_table.h"
#include "platform/abi/imaging_abi.h"

namespace vortane {

int32_t openDigitizerCamera(CameraManager& manager, int32_t deviceIndex, DigitizerCamera& camera) noexcept {
  int32_t pixelFormat = 0;
  // Probing comes before opening because openCamera takes the pixel format, and an unmapped format
  // can be refused while there is still nothing to close.
  int32_t result = manager.probePixelFormat(deviceIndex, pixelFormat);
  if (result < 0) return result;
  camera.kind = findImageKindByPixelFormat(pixelFormat);
  if (camera.kind == nullptr) return status::kUnsupported;

  int32_t cameraIndex = -1;
  result = manager.openCamera(deviceIndex, cameraIndex, 0, 0, 0, pixelFormat);
  if (result < 0) return result;

  int32_t triggerIndex = 0;
  const EnumText* triggerSource = nullptr;
  // From here a failure skips the remaining reads and falls through to the single close below, so
  // no step may return early.
  result = manager.setIgnoreFrameDelay(cameraIndex, 1);
  if (result >= 0) result = manager.getWidth(cameraIndex, camera.width);
  if (result >= 0) result = manager.getHeight(cameraIndex, camera.height);
  if (result >= 0) result = manager.getTriggerSource(cameraIndex, triggerIndex);
  if (result >= 0) {
    triggerSource = findEnumIndex(*findFeature(FeatureId::TriggerSource), triggerIndex);
    if (triggerSource == nullptr) result = status::kUnsupported;
  }
  // The camera's sizes are outside input: the frame size must fit 32 bits
  // and agree with the frame buffer the camera slot was opened with.
  const int64_t frameSize = int64_t{camera.width} * camera.height * camera.kind->facts.pixelBytes;
  // Each side is tested for its sign because two negative sides multiply to a positive size. The
  // product is taken in 64 bits: 40000 x 30000 at 2 bytes gives 2,400,000,000, above INT32_MAX,
  // and is refused instead of wrapping.
  if (result >= 0 && (camera.width <= 0 || camera.height <= 0 || frameSize > INT32_MAX ||
                      frameSize != manager.slot(cameraIndex)->frameSize)) {
    result = status::kUnsupported;
  }
  if (result < 0) {
    manager.closeCamera(cameraIndex);
    return result;
  }
  camera.cameraIndex = cameraIndex;
  camera.frameSize = static_cast<int32_t>(frameSize);
  camera.triggerSourceCode = triggerSource->code;
  // On success this is still the status of getTriggerSource, as the later checks only replace it
  // with a failure. A positive value therefore reaches the caller of the allocation.
  camera.triggerSourceStatus = result;
  return result;
}

namespace {

int32_t allocateImageBuffer(const ImageKindInfo& kind, int32_t systemId, int32_t width, int32_t height) noexcept {
  const ImageKindFacts& facts = kind.facts;
  // Stays 0 unless the library call stores an id; the caller takes 0 as failure.
  int32_t id = 0;
  if (facts.colourBuffer) {
    ImgAllocBufferColor(systemId, facts.bands, width, height, facts.sampleBits, kind.attribute, &id);
  } else {
    ImgAllocBuffer2d(systemId, width, height, facts.sampleBits, kind.attribute, &id);
  }
  return id;
}

}  // namespace

bool allocateImageBuffers(const DigitizerCamera& camera, int32_t systemId, int32_t* bufferIds, int count) noexcept {
  for (int i = 0; i < count; ++i) {
    bufferIds[i] = allocateImageBuffer(*camera.kind, systemId, camera.width, camera.height);
    if (bufferIds[i] == 0) {
      // With i = 2, buffers 0 and 1 are freed. Their ids remain in the array, so the caller must
      // not free them again after a false result.
      freeImageBuffers(bufferIds, i);
      return false;
    }
  }
  // A 16-bit buffer shows the range of its samples, up to one past the
  // largest.
  if (camera.kind->facts.sampleBits == 16) {
    for (int i = 0; i < count; ++i) {
      ImgSetBufferSetting(bufferIds[i], imaging_abi::kSettingOffset, 0.0);
      ImgSetBufferSetting(bufferIds[i], imaging_abi::kSettingMaximum, sampleRangeEnd(camera.kind->facts));
    }
  }
  for (int i = 0; i < count; ++i) ImgFillBuffer(bufferIds[i], 255.0);
  return true;
}

void freeImageBuffers(const int32_t* bufferIds, int count) noexcept {
  for (int i = 0; i < count; ++i) {
    if (bufferIds[i] != 0) ImgFreeBuffer(bufferIds[i]);
  }
}

int32_t fillDigitizerSlot(DigitizerSlot& slot, AppContext& context, int32_t digitizerNumber,
                          const DigitizerCamera& camera, const int32_t hookBuffers[2]) noexcept {
  const auto frameSize = static_cast<size_t>(camera.frameSize);
  // The nothrow form yields null on exhaustion, which keeps this noexcept function from
  // terminating the process.
  slot.outputFrame.reset(new (std::nothrow) uint8_t[frameSize]);
  if (!slot.outputFrame) {
    clearDigitizerSlot(slot);
    return status::kAllocationFailed;
  }

  slot.inUse = true;
  slot.grabMode = 2;
  slot.width = camera.width;
  slot.height = camera.height;
  slot.frameSize = camera.frameSize;
  slot.imageKind = camera.kind->facts.kind;
  slot.cameraIndex = camera.cameraIndex;
  slot.triggerMode = VT_OFF;
  slot.triggerSourceCode = camera.triggerSourceCode;
  slot.mirrorX = VT_DEFAULT;
  slot.mirrorY = VT_DEFAULT;
  slot.invertMode = VT_OFF;
  slot.digitizerNumber = digitizerNumber;
  slot.hookBuffers[0] = hookBuffers[0];
  slot.hookBuffers[1] = hookBuffers[1];
  slot.hookBufferIndex = 0;
  // Must be set before the thread starts, since the hook thread reaches the context through the
  // slot.
  slot.context = &context;

  bool created = platform::Event::create(slot.grabStopEvent) && platform::CriticalSection::create(slot.hookLock) &&
                 platform::CriticalSection::create(slot.grabLock) &&
                 platform::Event::create(slot.hookIdleEvent, true);
  for (platform::Event& event : slot.hookEvents) created = created && platform::Event::create(event);
  // The thread starts last because it waits on the events and takes hookLock as soon as it runs.
  // Nothing after it can fail, so the cleanup below never clears a slot whose thread is running.
  created = created && platform::Thread::start(slot.hookThread, hookDispatchThread, &slot);
  if (!created) {
    clearDigitizerSlot(slot);
    return status::kAllocationFailed;
  }
  return status::kOk;
}

// Rebuilds the slot in place, so its address stays valid: the destructor releases what the members
// own, then a fresh object takes over the same memory. Camera index and buffer ids are lost here,
// so a caller that still has to release them copies them out first, as releaseDigitizer does.
void clearDigitizerSlot(DigitizerSlot& slot) noexcept {
  std::destroy_at(&slot);
  std::construct_at(&slot);
}

}  // namespace vortane
