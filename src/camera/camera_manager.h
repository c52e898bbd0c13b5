// The one object through which the system talks to cameras: the transport
// layer, its first interface, and 64 camera slots. Every operation takes the
// camera index (0..63) of a slot where it works on one camera, returns a
// signed status (0 or positive on success) and never throws.
//
// The manager's own operations (open, shutdown, counting, probing, opening
// and closing) run on the application thread inside the allocation and free
// calls and are not safe to run concurrently with one another.
#pragma once

#include <cstdint>

#include "camera/camera_slot.h"
#include "camera/transport_handle.h"
#include "features/feature_ids.h"

namespace vortane {

namespace feature_io {
struct FeatureWrite;
}

// The colours of the balance accessors, in the order of the balance
// selector's texts.
enum class BalanceColor { Red, Blue };

class CameraManager {
 public:
  CameraManager() noexcept = default;
  // Runs shutdown.
  ~CameraManager();
  CameraManager(const CameraManager&) = delete;
  CameraManager& operator=(const CameraManager&) = delete;

  // ---- Transport layer, interface and cameras (camera_manager.cpp) ----
  int32_t open() noexcept;
  int32_t shutdown() noexcept;
  int32_t checkOpened(int32_t& isOpen) noexcept;
  int32_t countCameras(uint32_t& cameraCount) noexcept;
  int32_t probePixelFormat(int32_t deviceIndex, int32_t& pixelFormat) noexcept;
  int32_t openCamera(int32_t deviceIndex, int32_t& cameraIndex, int32_t triggerMode, int32_t feature128Value,
                     uint32_t startFlags, int32_t pixelFormat) noexcept;
  int32_t closeCamera(int32_t cameraIndex) noexcept;
  int32_t computeModelFrameDelay(int32_t cameraIndex, int32_t& delayMs) noexcept;
  bool isPixelFormatAccepted(int32_t cameraIndex, const char* name) noexcept;

  // ---- Acquisition thread (acquisition.cpp) and the slots' frame handoff
  // (handoff_calls.cpp: the slot check, then the handoff's operation; see
  // frame_handoff.h) ----
  int32_t startAcquisition(int32_t cameraIndex) noexcept;
  int32_t stopAcquisition(int32_t cameraIndex) noexcept;
  bool isAcquisitionStopped(int32_t cameraIndex) noexcept;
  void requestFrame(int32_t cameraIndex) noexcept;
  int32_t cancelFrameRequest(int32_t cameraIndex) noexcept;
  bool waitFrame(int32_t cameraIndex, uint32_t milliseconds) noexcept;
  void endFetches(int32_t cameraIndex) noexcept;
  int32_t fetchFrame(int32_t cameraIndex, void* destination, uint32_t length) noexcept;
  int32_t fetchFrameRearm(int32_t cameraIndex, void* destination, uint32_t length, uint32_t maxAgeMs) noexcept;
  int32_t fetchFrame(int32_t cameraIndex, const FrameReader& reader) noexcept;
  int32_t fetchFrameRearm(int32_t cameraIndex, const FrameReader& reader, uint32_t maxAgeMs) noexcept;
  int32_t rearmFrameRequest(int32_t cameraIndex, uint32_t maxAgeMs) noexcept;
  int32_t requestFrameForTrigger(int32_t cameraIndex, bool rearm, FrameRequestState* replaced = nullptr) noexcept;
  void restoreFrameRequest(int32_t cameraIndex, const FrameRequestState& state) noexcept;
  int32_t isFrameReady(int32_t cameraIndex, int32_t& ready) noexcept;
  int32_t setMinFrameDelay(int32_t cameraIndex, uint32_t milliseconds) noexcept;
  int32_t getMinFrameDelay(int32_t cameraIndex, int32_t& milliseconds) noexcept;
  int32_t setIgnoreFrameDelay(int32_t cameraIndex, int32_t flag) noexcept;
  int32_t getIgnoreFrameDelay(int32_t cameraIndex, int32_t& flag) noexcept;
  int32_t setGrabTimeout(int32_t cameraIndex, uint32_t milliseconds) noexcept;
  int32_t getGrabTimeout(int32_t cameraIndex, int32_t& milliseconds) noexcept;

  // ---- Stream counters (stream_counters.cpp) ----
  // All counters at once, as one consistent reading; and their reset.
  int32_t readStreamCounters(int32_t cameraIndex, StreamCounters& counters) noexcept;
  int32_t resetStreamCounters(int32_t cameraIndex) noexcept;

  // ---- Feature accessors (feature_accessors.cpp) ----
  // Generic forms, keyed by the feature table; each checks that the feature
  // has the kind and use the call needs (-7 otherwise).
  int32_t getIntegerFeature(int32_t cameraIndex, FeatureId id, int32_t& value) noexcept;
  int32_t setIntegerFeature(int32_t cameraIndex, FeatureId id, int32_t value) noexcept;
  int32_t getEnumFeature(int32_t cameraIndex, FeatureId id, int32_t& index) noexcept;
  int32_t setEnumFeature(int32_t cameraIndex, FeatureId id, int32_t index) noexcept;
  int32_t getTextFeature(int32_t cameraIndex, FeatureId id, char* buffer, uint32_t* size) noexcept;
  int32_t executeCommand(int32_t cameraIndex, FeatureId id, int32_t argument) noexcept;
  int32_t getBalance(int32_t cameraIndex, BalanceColor color, int32_t& value) noexcept;
  int32_t setBalance(int32_t cameraIndex, BalanceColor color, int32_t value) noexcept;
  // The restarting write of a feature the table marks Restarting: the
  // acquisition thread is stopped around the write and started again, and an
  // outstanding request is renewed. `value` is the integer of an integer
  // feature, or the enumeration index of an enumerated one.
  int32_t setRestartingFeature(int32_t cameraIndex, FeatureId id, int32_t value) noexcept;
  int32_t setPixelFormat(int32_t cameraIndex, const char* name) noexcept;
  int32_t getPixelFormat(int32_t cameraIndex, int32_t& code) noexcept;

  // Named accessors the other layers call.
  int32_t getWidth(int32_t cameraIndex, int32_t& value) noexcept {
    return getIntegerFeature(cameraIndex, FeatureId::Width, value);
  }
  int32_t getHeight(int32_t cameraIndex, int32_t& value) noexcept {
    return getIntegerFeature(cameraIndex, FeatureId::Height, value);
  }
  int32_t setTriggerMode(int32_t cameraIndex, int32_t mode) noexcept {
    return setRestartingFeature(cameraIndex, FeatureId::TriggerMode, mode);
  }
  int32_t setTriggerSource(int32_t cameraIndex, int32_t index) noexcept {
    return setRestartingFeature(cameraIndex, FeatureId::TriggerSource, index);
  }
  int32_t setTriggerCondition(int32_t cameraIndex, int32_t index) noexcept {
    return setRestartingFeature(cameraIndex, FeatureId::TriggerCondition, index);
  }
  int32_t getTriggerSource(int32_t cameraIndex, int32_t& index) noexcept {
    return getEnumFeature(cameraIndex, FeatureId::TriggerSource, index);
  }
  int32_t getTriggerCondition(int32_t cameraIndex, int32_t& index) noexcept {
    return getEnumFeature(cameraIndex, FeatureId::TriggerCondition, index);
  }
  int32_t getModelName(int32_t cameraIndex, char* buffer, uint32_t* size) noexcept {
    return getTextFeature(cameraIndex, FeatureId::ModelName, buffer, size);
  }
  int32_t executeSoftwareTrigger(int32_t cameraIndex) noexcept {
    return executeCommand(cameraIndex, FeatureId::SoftwareTrigger, 1);
  }

  // The slot of a camera index, for tests and the layers above; null
  // outside 0..63.
  CameraSlot* slot(int32_t cameraIndex) noexcept;
  const CameraSlot* slot(int32_t cameraIndex) const noexcept;
  // The slot check: -7 outside 0..63, -10001 when the slot is not in use.
  int32_t checkSlot(int32_t cameraIndex) const noexcept;

 private:
  // Declared in teardown order: the slots' cameras close first, then the
  // interface, then the transport layer.
  TransportLayerHandle transportLayer;
  InterfaceHandle firstInterface;
  bool opened = false;
  CameraSlot slots[kCameraSlotCount];

  int32_t openFirstInterface() noexcept;
  // Stops the slot's acquisition thread and executes the camera's
  // acquisition stop.
  void stopCamera(CameraSlot& camera, int32_t cameraIndex) noexcept;
  // openCamera's steps once the slot holds the camera's handles.
  int32_t configureCamera(int32_t cameraIndex, int32_t triggerMode, int32_t feature128Value, uint32_t startFlags,
                          int32_t pixelFormat) noexcept;
  // The restarting write of a prepared feature value, after the slot check.
  int32_t writeRestarting(int32_t cameraIndex, const feature_io::FeatureWrite& request) noexcept;
};

}  // namespace vortane
