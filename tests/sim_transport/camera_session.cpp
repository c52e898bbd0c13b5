/*
 * Opens a simulated camera layer by layer, and a data stream on it, so that tests can drive both
 * through the transport calls. In CameraSession::open each handle is the input of the next call,
 * and the feature accessors then go through the `features` handle, so they need an open that
 * succeeded. StreamSession keeps a reference to the session and uses its device and acquisition
 * command, so the session must outlive it. Handles stay 0 until opened, which lets the destructors
 * clean up after an open that stopped halfway.
 */
#include "camera_session.h"

#include <gtest/gtest.h>

#include <thread>

namespace sim_test {

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // The condition is tested before the clock, so `done` runs at least once even with a time-out of
  // 0.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TsimFrameStats statsOf(int32_t camera) {
  TsimFrameStats stats{};
  EXPECT_EQ(TsimGetFrameStats(camera, &stats), 0);
  return stats;
}

CameraSession::~CameraSession() {
  if (features) RegClose(features);
  if (device) DevClose(device);
  if (interfaceHandle) IFClose(interfaceHandle);
  if (transport) TLClose(transport);
}

void CameraSession::open(uint32_t index) {
  ASSERT_EQ(TLOpen(&transport), 0);
  ASSERT_EQ(TLUpdateInterfaceList(transport, 0), 0);
  char id[1024] = {};
  uint32_t size = sizeof id;
  ASSERT_EQ(TLGetInterfaceID(transport, 0, id, &size), 0);
  ASSERT_EQ(TLOpenInterface(transport, id, &interfaceHandle), 0);
  ASSERT_EQ(IFUpdateDeviceList(interfaceHandle, 500), 0);
  // `size` goes in as the buffer's capacity and the earlier ID call may have changed it, so it is
  // restored before the buffer is reused.
  size = sizeof id;
  ASSERT_EQ(IFGetDeviceID(interfaceHandle, index, id, &size), 0);
  ASSERT_EQ(IFOpenDevice(interfaceHandle, id, 1, &device), 0);
  ASSERT_EQ(DevGetPort(device, &port), 0);
  ASSERT_EQ(RegOpen(port, &features), 0);
}

int32_t CameraSession::setInteger(uint32_t id, int32_t value) const {
  // Trigger mode is sent with the command data type although its kind stays integer; other
  // identifiers use the integer type.
  const int32_t type = id == kFeatureTriggerMode ? transport_abi::kTypeCommand : transport_abi::kTypeInteger;
  const uint32_t size = sizeof value;
  return RegSetData(features, id, transport_abi::kKindInteger, &type, &value, &size);
}

int32_t CameraSession::getInteger(uint32_t id, int32_t& value) const {
  uint32_t size = sizeof value;
  return RegGetData(features, id, transport_abi::kKindInteger, nullptr, &value, &size);
}

int32_t CameraSession::setText(uint32_t id, const std::string& text) const {
  const int32_t type = transport_abi::kTypeString;
  // The length leaves out the terminator, so an empty string is sent as 0 bytes.
  const auto size = static_cast<uint32_t>(text.size());
  return RegSetData(features, id, transport_abi::kKindString, &type, text.data(), &size);
}

std::string CameraSession::getText(uint32_t id, uint32_t bufferSize) const {
  std::string buffer(bufferSize, '\0');
  uint32_t size = bufferSize;
  if (RegGetData(features, id, transport_abi::kKindString, nullptr, buffer.data(), &size) != 0) return "<failed>";
  // A text that fills the buffer has no terminator; find() then answers npos and substr() keeps
  // the whole buffer.
  return buffer.substr(0, buffer.find('\0'));
}

int32_t CameraSession::execute(uint32_t id, int32_t argument) const {
  const int32_t type = transport_abi::kTypeCommand;
  const uint32_t size = sizeof argument;
  return RegSetData(features, id, transport_abi::kKindCommand, &type, &argument, &size);
}

void CameraSession::setTrigger(const std::string& source) const {
  // The source is written before the mode goes on, so the camera does not run triggered on the
  // previous source. An empty source switches the mode off and leaves the stored source text
  // alone.
  if (!source.empty()) {
    ASSERT_EQ(setText(kFeatureTriggerSource, source), 0);
  }
  ASSERT_EQ(setInteger(kFeatureTriggerMode, source.empty() ? 0 : 1), 0);
}

StreamSession::~StreamSession() {
  if (stream) DSClose(stream);
}

void StreamSession::open(uint32_t count, uint32_t bufferSize) {
  uint32_t streams = 0;
  ASSERT_EQ(DevGetNumDataStreams(camera_.device, &streams), 0);
  ASSERT_EQ(streams, 1u);
  char id[1024] = {};
  uint32_t size = sizeof id;
  ASSERT_EQ(DevGetDataStreamID(camera_.device, 0, id, &size), 0);
  ASSERT_EQ(DevOpenDataStream(camera_.device, id, &stream), 0);
  // Handles are kept in announcement order, so buffers[i] is the buffer with user value i.
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t buffer = 0;
    ASSERT_EQ(DSAllocAndAnnounceBuffer(stream, bufferSize, i, &buffer), 0);
    ASSERT_EQ(DSQueueBuffer(stream, buffer), 0);
    buffers.push_back(buffer);
  }
  ASSERT_EQ(GCRegisterEvent(stream, transport_abi::kEventNewBuffer, &event), 0);
}

void StreamSession::start(uint64_t frameCount) const {
  // The stream starts before the camera, so its queued buffers can take the first frame; stop()
  // goes the other way round and silences the camera first.
  ASSERT_EQ(DSStartAcquisition(stream, 0, frameCount), 0);
  ASSERT_EQ(camera_.execute(kFeatureAcquisition, 1), 0);
}

void StreamSession::stop() const {
  ASSERT_EQ(camera_.execute(kFeatureAcquisition, 0), 0);
  ASSERT_EQ(DSStopAcquisition(stream, 0), 0);
}

int32_t StreamSession::next(transport_abi::NewBufferEvent& received, uint64_t timeoutMs) const {
  uint32_t size = sizeof received;
  return EventGetData(event, &received, &size, timeoutMs);
}

const uint8_t* StreamSession::address(uint32_t buffer) const {
  void* address = nullptr;
  uint32_t size = sizeof address;
  // ASSERT macros need a void function, so a failure is only recorded here and the caller gets
  // whatever `address` holds, null if the call did not write it.
  EXPECT_EQ(DSGetBufferInfo(stream, buffer, transport_abi::kBufferInfoBase, nullptr, &address, &size), 0);
  return static_cast<const uint8_t*>(address);
}

}  // namespace sim_test
