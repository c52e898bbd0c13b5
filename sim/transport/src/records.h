// The objects behind the transport layer's handles. Every field is guarded
// by the simulator's state lock.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

#include "camera_model.h"
#include "state_sync.h"

namespace transport_sim {

struct TransportRecord {};

struct InterfaceRecord {
  uint32_t number = 0;
  // The device list as of the last update; only interface 0 lists cameras.
  std::vector<std::shared_ptr<CameraModel>> devices;
};

// Device access modes of IFOpenDevice; an exclusive open shuts out others.
inline constexpr int32_t kAccessModeFirst = 1;
inline constexpr int32_t kAccessModeExclusive = 4;

struct DeviceRecord {
  std::shared_ptr<CameraModel> camera;
  int32_t access = 0;
  uint32_t stream = 0;  // its open data stream, 0 when none
};

struct FeaturesRecord {
  std::shared_ptr<CameraModel> camera;
};

// Where an announced buffer is: with the caller, in the input queue (to be
// filled), being filled by the streaming thread, or in the output queue.
enum class BufferPlace { Caller, Input, Filling, Output };

struct BufferRecord {
  uint32_t stream = 0;
  // Shared with the streaming thread while it fills the buffer outside the
  // lock, so that closing the stream cannot free the bytes under it.
  std::shared_ptr<uint8_t[]> memory;
  uint32_t size = 0;
  uint32_t userValue = 0;
  BufferPlace place = BufferPlace::Caller;
  uint64_t frameNumber = UINT64_MAX;  // of the frame last written into it
};

struct StreamRecord {
  ~StreamRecord() {
    if (thread.joinable()) thread.detach();  // never reached: closing joins
  }
  std::shared_ptr<CameraModel> camera;
  uint32_t device = 0;
  std::vector<uint32_t> announced;
  std::deque<uint32_t> input;
  std::deque<uint32_t> output;  // what the new-buffer event reports, oldest first
  uint32_t event = 0;
  bool started = false;
  bool closing = false;     // DSClose is under way: the handle counts as closed
  uint64_t run = 0;         // counts starts; a streaming thread serves one run
  uint64_t frameLimit = 0;  // frames to deliver in this run; 0 for no limit
  uint64_t deliveredInRun = 0;
  FrameTrigger trigger = FrameTrigger::FreeRun;  // the camera's, as the run last saw it
  uint64_t triggersSeen = 0;                     // the camera's trigger count, as far as served
  std::thread thread;                            // the current run's streaming thread
  StateCondition outputReady;           // EventGetData waits on it
};

struct EventRecord {
  uint32_t stream = 0;
};

}  // namespace transport_sim
