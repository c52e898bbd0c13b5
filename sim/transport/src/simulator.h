// The simulated transport layer as one process-wide object: the cameras,
// the handle tables, the streaming threads, the armed faults and the call
// log. The exported functions are thin shells around its operations.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "call_log.h"
#include "camera_config.h"
#include "camera_model.h"
#include "fault_plan.h"
#include "handle_table.h"
#include "records.h"
#include "state_sync.h"
#include "transport_sim/control.h"

namespace transport_sim {

class Simulator {
 public:
  // The one simulator, made on first use with the default configuration.
  // Never destroyed, so that streaming threads a program leaves running
  // cannot outlive it.
  static Simulator& instance();

  // ---- Transport calls; each answers a status code ----
  int32_t tlOpen(uint32_t* transport);
  int32_t tlClose(uint32_t transport);
  int32_t tlUpdateInterfaceList(uint32_t transport);
  int32_t tlGetNumInterfaces(uint32_t transport, uint32_t* count);
  int32_t tlGetInterfaceId(uint32_t transport, uint32_t index, char* id, uint32_t* size);
  int32_t tlOpenInterface(uint32_t transport, const char* id, uint32_t* interfaceHandle);
  int32_t ifClose(uint32_t interfaceHandle);
  int32_t ifUpdateDeviceList(uint32_t interfaceHandle);
  int32_t ifGetNumDevices(uint32_t interfaceHandle, uint32_t* count);
  int32_t ifGetDeviceId(uint32_t interfaceHandle, uint32_t index, char* id, uint32_t* size, int32_t& camera);
  int32_t ifOpenDevice(uint32_t interfaceHandle, const char* id, int32_t access, uint32_t* device, int32_t& camera);
  int32_t devClose(uint32_t device);
  int32_t devGetPort(uint32_t device, uint32_t* port);
  int32_t devGetNumDataStreams(uint32_t device, uint32_t* count);
  int32_t devGetDataStreamId(uint32_t device, uint32_t index, char* id, uint32_t* size);
  int32_t devOpenDataStream(uint32_t device, const char* id, uint32_t* stream);
  int32_t dsClose(uint32_t stream);
  int32_t dsAllocAndAnnounceBuffer(uint32_t stream, uint32_t size, uint32_t userValue, uint32_t* buffer);
  int32_t dsQueueBuffer(uint32_t stream, uint32_t buffer);
  int32_t dsGetBufferInfo(uint32_t stream, uint32_t buffer, int32_t info, int32_t* type, void* value, uint32_t* size);
  int32_t dsStartAcquisition(uint32_t stream, uint64_t frameCount);
  int32_t dsStopAcquisition(uint32_t stream);
  int32_t dsFlushQueue(uint32_t stream, int32_t mode);
  int32_t gcRegisterEvent(uint32_t stream, int32_t eventType, uint32_t* event);
  int32_t gcUnregisterEvent(uint32_t stream, int32_t eventType);
  int32_t eventGetData(uint32_t event, void* data, uint32_t* size, uint64_t timeoutMs);
  int32_t regOpen(uint32_t port, uint32_t* features);
  int32_t regClose(uint32_t features);
  int32_t regGetData(uint32_t features, uint32_t featureId, int32_t kind, int32_t* dataType, void* value,
                     uint32_t* size);
  int32_t regSetData(uint32_t features, uint32_t featureId, int32_t kind, const void* value, const uint32_t* size);

  // The index of the camera a handle belongs to, or -1.
  int32_t cameraOfHandle(uint32_t handle);

  // ---- Control ----
  void reset();
  // Replaces the cameras (and the interface count) by a configuration's.
  void load(const SimConfig& config);
  void clearCameras();
  int32_t addCamera(const CameraConfig& config);
  void setInterfaceCount(uint32_t count);
  int32_t cameraCount();
  // Runs `change` on camera `index` under the state lock and wakes every
  // waiting thread; -1 for an unknown camera, else what `change` answers.
  template <typename Change>
  int32_t withCamera(int32_t index, Change&& change) {
    std::lock_guard<StateMutex> hold(lock_);
    if (index < 0 || index >= static_cast<int32_t>(cameras_.size())) return -1;
    const int32_t result = change(*cameras_[index]);
    wakeAll();
    return result;
  }
  int32_t liveHandles(int32_t kind);

  FaultPlan& faults() { return faults_; }
  CallLog& log() { return log_; }

 private:
  Simulator();
  SimConfig startupConfig();
  void replaceCameras(const SimConfig& config);
  void wakeAll();
  // The camera behind a handle of a camera-bound kind, or null.
  CameraModel* cameraOfHandleLocked(uint32_t handle);
  // The stream of a live handle, or null once DSClose has begun.
  StreamRecord* findStream(uint32_t stream);
  DeviceRecord* findDeviceOfPort(uint32_t port);
  // Stops a stream's run and joins its thread, releasing `hold` meanwhile.
  void stopRun(std::unique_lock<StateMutex>& hold, StreamRecord& stream);
  void streamLoop(std::shared_ptr<StreamRecord> stream, uint64_t run);
  void produceFrame(std::unique_lock<StateMutex>& hold, StreamRecord& stream, std::vector<uint8_t>& scratch);

  StateMutex lock_;                     // the state lock: guards every field below but the log and faults
  StateCondition production_;  // streaming threads wait on it for anything that changes
  uint32_t interfaceCount_ = 1;
  std::vector<std::shared_ptr<CameraModel>> cameras_;  // in device-list order
  HandleTable<TransportRecord> transports_{HandleKind::Transport};
  HandleTable<InterfaceRecord> interfaces_{HandleKind::Interface};
  HandleTable<DeviceRecord> devices_{HandleKind::Device};
  HandleTable<FeaturesRecord> features_{HandleKind::Features};
  HandleTable<StreamRecord> streams_{HandleKind::Stream};
  HandleTable<BufferRecord> buffers_{HandleKind::Buffer};
  HandleTable<EventRecord> events_{HandleKind::Event};

  FaultPlan faults_;
  CallLog log_;
};

}  // namespace transport_sim
