// Test helpers: a simulated camera opened through the transport functions
// the way the system opens one, and a data stream on it, each closing what
// it opened (children first) when it goes out of scope.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/abi/transport_abi.h"
#include "transport_sim/control.h"

namespace sim_test {

inline constexpr uint32_t kFeatureAcquisition = 0x154;
inline constexpr uint32_t kFeatureSoftwareTrigger = 0x164;
inline constexpr uint32_t kFeatureTriggerMode = 0x204;
inline constexpr uint32_t kFeatureTriggerSource = 0x208;
inline constexpr uint32_t kFeaturePixelFormat = 0x120;
inline constexpr uint32_t kFeatureWidth = 0x108;
inline constexpr uint32_t kFeatureHeight = 0x10c;
inline constexpr uint32_t kFeatureTestImage = 0x124;

// Polls `done` every millisecond until it holds or `timeoutMs` pass.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 2000);

TsimFrameStats statsOf(int32_t camera);

class CameraSession {
 public:
  CameraSession() = default;
  ~CameraSession();
  CameraSession(const CameraSession&) = delete;
  CameraSession& operator=(const CameraSession&) = delete;

  // Opens the transport layer, interface 0, device `index`, its port and
  // feature access. Use with ASSERT_NO_FATAL_FAILURE.
  void open(uint32_t index = 0);

  int32_t setInteger(uint32_t id, int32_t value) const;
  int32_t getInteger(uint32_t id, int32_t& value) const;
  int32_t setText(uint32_t id, const std::string& text) const;
  std::string getText(uint32_t id, uint32_t bufferSize = 256) const;
  int32_t execute(uint32_t id, int32_t argument) const;
  // Trigger mode on with the given source, or off with an empty source.
  void setTrigger(const std::string& source) const;

  uint32_t transport = 0;
  uint32_t interfaceHandle = 0;
  uint32_t device = 0;
  uint32_t port = 0;
  uint32_t features = 0;
};

class StreamSession {
 public:
  explicit StreamSession(const CameraSession& camera) : camera_(camera) {}
  ~StreamSession();
  StreamSession(const StreamSession&) = delete;
  StreamSession& operator=(const StreamSession&) = delete;

  // Opens stream 0, announces and queues `count` buffers of `bufferSize`
  // bytes (user values 0, 1, ...) and registers the new-buffer event.
  void open(uint32_t count, uint32_t bufferSize);
  // Starts acquisition and executes the acquisition command with 1.
  void start(uint64_t frameCount = 0xFFFFFFFFu) const;
  // Executes the acquisition command with 0 and stops acquisition.
  void stop() const;
  // The next new-buffer event, with its status.
  int32_t next(transport_abi::NewBufferEvent& event, uint64_t timeoutMs = 2000) const;
  const uint8_t* address(uint32_t buffer) const;
  int32_t requeue(uint32_t buffer) const { return DSQueueBuffer(stream, buffer); }

  uint32_t stream = 0;
  uint32_t event = 0;
  std::vector<uint32_t> buffers;

 private:
  const CameraSession& camera_;
};

}  // namespace sim_test
