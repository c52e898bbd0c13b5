// The acquisition thread of a camera slot, and its start and stop. The
// thread streams the camera from open to close and hands every frame to the
// slot's frame handoff, which keeps only one a fetcher asked for and counts
// the rest by why they were dropped.
#include "base/status.h"
#include "camera/camera_manager.h"
#include "camera/feature_io.h"
#include "camera/transport_handle.h"
#include "platform/abi/transport_abi.h"

namespace vortane {
namespace {

constexpr int32_t kRunning = static_cast<int32_t>(platform::kStillActive);
constexpr uint32_t kEventWaitMs = 100;
constexpr uint32_t kStreamIdCapacity = 1024;
constexpr uint32_t kStreamBufferCount = 2;
constexpr uint32_t kEndlessFrameCount = 0xFFFFFFFFu;
constexpr int32_t kSetupFailedExit = -1;

// Opens data stream 0 of the slot's device. A device without a stream
// counts as a failure.
int32_t openStream(const CameraSlot& slot, DataStreamHandle& stream) noexcept {
  uint32_t count = 0;
  int32_t status = DevGetNumDataStreams(slot.device.get(), &count);
  if (status < 0) return status;
  if (count < 1) return status::kUnsupported;
  char id[kStreamIdCapacity + 1] = {};  // one byte more than offered: always terminated
  uint32_t size = kStreamIdCapacity;
  status = DevGetDataStreamID(slot.device.get(), 0, id, &size);
  if (status < 0) return status;
  uint32_t handle = 0;
  status = DevOpenDataStream(slot.device.get(), id, &handle);
  stream.adopt(handle);
  return status;
}

// Announces and queues the two stream buffers, registers the new-buffer
// event, starts the stream and executes the camera's acquisition start.
int32_t prepareStream(const CameraSlot& slot, uint32_t stream, uint32_t& event) noexcept {
  for (uint32_t number = 0; number < kStreamBufferCount; ++number) {
    uint32_t buffer = 0;
    int32_t status = DSAllocAndAnnounceBuffer(stream, static_cast<uint32_t>(slot.frameSize), number, &buffer);
    if (status < 0) return status;
    status = DSQueueBuffer(stream, buffer);
    if (status < 0) return status;
  }
  int32_t status = GCRegisterEvent(stream, transport_abi::kEventNewBuffer, &event);
  if (status < 0) return status;
  status = DSStartAcquisition(stream, 0, static_cast<uint64_t>(slot.framesToAcquire));
  if (status < 0) return status;
  status = feature_io::executeCommand(slot.featureAccess.get(), FeatureId::AcquisitionCommand, 1);
  if (status < 0) DSStopAcquisition(stream, 0);
  return status;
}

// Takes frames until stopEvent is signalled, the frame count runs out or a
// transport call fails; answers the latest transport result.
int32_t streamFrames(CameraSlot& slot, uint32_t stream, uint32_t event) noexcept {
  int32_t latest = 0;
  for (uint32_t framesLeft = slot.framesToAcquire; framesLeft != 0 && !slot.stopEvent.isSet();) {
    transport_abi::NewBufferEvent filled{};
    uint32_t size = sizeof filled;
    latest = EventGetData(event, &filled, &size, kEventWaitMs);
    if (latest == transport_abi::kTimeout) continue;
    if (latest < 0) break;
    void* frame = nullptr;
    uint32_t addressSize = sizeof frame;
    latest = DSGetBufferInfo(stream, filled.buffer, transport_abi::kBufferInfoBase, nullptr, &frame, &addressSize);
    slot.handoff.deliver(latest >= 0 ? frame : nullptr);
    latest = DSQueueBuffer(stream, filled.buffer);
    if (latest < 0) break;
    --framesLeft;
  }
  return latest;
}

// One run of the thread: exit code 0 after streaming, -1 when the stream
// could not be set up. The acquisition stop command follows a run only when
// it ended without a transport failure.
int32_t runStream(CameraSlot& slot) noexcept {
  DataStreamHandle stream;
  if (openStream(slot, stream) < 0) return kSetupFailedExit;
  uint32_t event = 0;
  if (prepareStream(slot, stream.get(), event) < 0) return kSetupFailedExit;
  slot.streaming.store(true);
  const int32_t latest = streamFrames(slot, stream.get(), event);
  DSStopAcquisition(stream.get(), 0);
  GCUnregisterEvent(stream.get(), transport_abi::kEventNewBuffer);
  stream.reset();
  if (latest >= 0 || latest == transport_abi::kTimeout) {
    feature_io::executeCommand(slot.featureAccess.get(), FeatureId::AcquisitionCommand, 0);
  }
  return 0;
}

// Entry of a slot's acquisition thread, started by startAcquisition with the
// slot as its argument. threadState is 259 from its first step until its
// very last touch of the slot, which sets it to 0. Exit code 0, or -1 when
// the stream could not be set up. A run that ends without a stop being asked
// counts as a stream failure.
uint32_t acquisitionThread(void* argument) {
  CameraSlot& slot = *static_cast<CameraSlot*>(argument);
  slot.threadState.store(kRunning);
  const int32_t exitCode = runStream(slot);
  if (!slot.stopEvent.isSet()) slot.handoff.count(&StreamCounters::streamFailures);
  slot.threadState.store(0);
  return static_cast<uint32_t>(exitCode);
}

}  // namespace

// Application thread. Starts the slot's acquisition thread and returns once
// its stream runs and the camera acquires, so that a software trigger right
// afterwards is not lost: 0; -10002 while an earlier thread of the slot is
// alive; -10004 when no thread can be created; -10001 when the thread ended
// without streaming (its stream could not be set up); -7 outside 0..63.
int32_t CameraManager::startAcquisition(int32_t cameraIndex) noexcept {
  CameraSlot* camera = slot(cameraIndex);
  if (camera == nullptr) return status::kInvalidArgument;
  if (!isAcquisitionStopped(cameraIndex)) return status::kBusy;
  camera->framesToAcquire = kEndlessFrameCount;
  camera->stopEvent.reset();
  camera->streaming.store(false);
  if (!platform::Thread::start(camera->threadHandle, acquisitionThread, camera)) return status::kAllocationFailed;
  while (!camera->streaming.load()) {
    if (camera->threadHandle.hasEnded()) {
      camera->threadHandle.close();
      return status::kSlotNotOpen;
    }
    platform::sleepMs(0);
  }
  return status::kOk;
}

// Application thread. Signals stopEvent and waits, in 1 ms sleeps, until the
// thread has ended or left its running state; then releases the handle.
// stopEvent stays signalled until the next start. 0 (also at once without a
// thread); -7 outside 0..63.
int32_t CameraManager::stopAcquisition(int32_t cameraIndex) noexcept {
  CameraSlot* camera = slot(cameraIndex);
  if (camera == nullptr) return status::kInvalidArgument;
  if (!camera->threadHandle.valid()) return status::kOk;
  camera->stopEvent.set();
  while (!camera->threadHandle.hasEnded() && camera->threadState.load() == kRunning) platform::sleepMs(1);
  camera->threadHandle.close();
  return status::kOk;
}

// Application thread. True when the slot has no live acquisition thread (and
// outside 0..63); the handle of a thread that has ended is released here.
bool CameraManager::isAcquisitionStopped(int32_t cameraIndex) noexcept {
  CameraSlot* camera = slot(cameraIndex);
  if (camera == nullptr || !camera->threadHandle.valid()) return true;
  uint32_t exitCode = 0;
  if (!camera->threadHandle.exitCode(exitCode) || exitCode == platform::kStillActive) return false;
  camera->threadHandle.close();
  return true;
}

}  // namespace vortane
