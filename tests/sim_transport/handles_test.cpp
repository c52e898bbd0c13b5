// Handles, lists and identifiers: what a caller can open, in what order the
// cameras appear, and that every wrong handle is refused.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "camera_session.h"

namespace sim_test {
namespace {

// Checks the handle side of a simulated camera transport: opening from transport to interface,
// device and stream, listing by index, and refusing whatever handle does not fit. Each test starts
// from a reset simulator, and the fixture ends it by requiring that no handle is still live. Tests
// mostly go through a CameraSession and a StreamSession built on it, then pass the raw handles
// those hold to the C calls under test. Sessions are locals of the test body, with the stream
// declared after its camera so that it is destroyed first. Handles a test opens by itself have to
// be closed before it returns.
class HandlesTest : public ::testing::Test {
 protected:
  void SetUp() override { TsimReset(); }
  // gtest runs this after the test body has returned, so sessions local to a test are already
  // destroyed. A session made a member of this fixture would still hold its handles here and fail
  // the count.
  void TearDown() override { EXPECT_EQ(TsimLiveHandles(-1), 0) << "a test or the simulator leaked handles"; }
};

TEST_F(HandlesTest, DevicesAreListedInConfigurationOrderAndOpenByIdentifier) {
  // "B" stands before "A" so that a sorted list would fail, and the third camera has no deviceId,
  // so its name is built from its index: SIMCAM-2.
  ASSERT_EQ(TsimLoadConfigText(R"({"cameras":[{"deviceId":"B"},{"deviceId":"A"},{}]})"), 3);
  CameraSession camera;
  ASSERT_NO_FATAL_FAILURE(camera.open(1));
  uint32_t count = 0;
  ASSERT_EQ(IFGetNumDevices(camera.interfaceHandle, &count), 0);
  EXPECT_EQ(count, 3u);
  for (const auto& [index, expected] : {std::pair{0u, "B"}, std::pair{1u, "A"}, std::pair{2u, "SIMCAM-2"}}) {
    char id[100] = {};
    // Set again for each index because the call may write to it.
    uint32_t size = sizeof id;
    ASSERT_EQ(IFGetDeviceID(camera.interfaceHandle, index, id, &size), 0);
    EXPECT_STREQ(id, expected);
  }
  // One open accounts for exactly one handle of each of these four kinds; a second transport or
  // interface handle left behind would show here.
  EXPECT_EQ(TsimLiveHandles(TSIM_HANDLE_TRANSPORT), 1);
  EXPECT_EQ(TsimLiveHandles(TSIM_HANDLE_INTERFACE), 1);
  EXPECT_EQ(TsimLiveHandles(TSIM_HANDLE_DEVICE), 1);
  EXPECT_EQ(TsimLiveHandles(TSIM_HANDLE_FEATURES), 1);

  // The device opened for index 1 is camera 1.
  ASSERT_EQ(TsimSetText(1, 0x024, "CAM-ONE", 7), 0);
  // The text goes in through the simulator's control call and comes back through the opened
  // device, so a match ties the handle to that one camera.
  EXPECT_EQ(camera.getText(0x024), "CAM-ONE");

  // Each refusal has a single cause: an unknown identifier, an empty one, a valid one with mode 0,
  // and index 3 where the valid indexes are 0 to 2.
  uint32_t device = 0;
  EXPECT_LT(IFOpenDevice(camera.interfaceHandle, "C", 1, &device), 0);
  EXPECT_LT(IFOpenDevice(camera.interfaceHandle, "", 1, &device), 0);
  EXPECT_LT(IFOpenDevice(camera.interfaceHandle, "A", 0, &device), 0) << "access mode 0";
  EXPECT_LT(IFGetDeviceID(camera.interfaceHandle, 3, nullptr, &count), 0);
}

TEST_F(HandlesTest, DeviceListChangesOnlyWithAnUpdate) {
  CameraSession camera;
  ASSERT_NO_FATAL_FAILURE(camera.open());
  // The return value is the new camera's index, not a count: a reset simulator already has camera
  // 0, so this one is 1.
  ASSERT_EQ(TsimAddCamera("Mono10", 64, 32, 30), 1);
  uint32_t count = 0;
  ASSERT_EQ(IFGetNumDevices(camera.interfaceHandle, &count), 0);
  // The interface answers from the list of its last update, so the added camera stays out of sight
  // until IFUpdateDeviceList runs.
  EXPECT_EQ(count, 1u);
  ASSERT_EQ(IFUpdateDeviceList(camera.interfaceHandle, 500), 0);
  ASSERT_EQ(IFGetNumDevices(camera.interfaceHandle, &count), 0);
  EXPECT_EQ(count, 2u);
}

TEST_F(HandlesTest, InterfacesAreConfigurableDownToNone) {
  uint32_t transport = 0;
  ASSERT_EQ(TLOpen(&transport), 0);
  // Starts at a value that is not expected, so the 0 below must have been written by the call.
  uint32_t count = 7;
  TsimSetInterfaceCount(0);
  ASSERT_EQ(TLGetNumInterfaces(transport, &count), 0);
  EXPECT_EQ(count, 0u);
  char id[64] = {};
  uint32_t size = sizeof id;
  EXPECT_LT(TLGetInterfaceID(transport, 0, id, &size), 0);

  // The transport stays open across the change and reports the new count without an update call,
  // unlike an interface's device list.
  TsimSetInterfaceCount(2);
  ASSERT_EQ(TLGetNumInterfaces(transport, &count), 0);
  EXPECT_EQ(count, 2u);
  ASSERT_EQ(TLGetInterfaceID(transport, 1, id, &size), 0);
  uint32_t second = 0;
  ASSERT_EQ(TLOpenInterface(transport, id, &second), 0);
  // The list is refreshed first, so the count of 0 cannot come from a list that was never filled.
  ASSERT_EQ(IFUpdateDeviceList(second, 500), 0);
  ASSERT_EQ(IFGetNumDevices(second, &count), 0);
  EXPECT_EQ(count, 0u) << "cameras sit on the first interface";
  EXPECT_LT(TLOpenInterface(transport, "no such interface", &second), 0);
  // No session owns these two handles, so they are closed by hand, the interface before the
  // transport it came from.
  EXPECT_EQ(IFClose(second), 0);
  EXPECT_EQ(TLClose(transport), 0);
}

// Identifiers longer than the caller's buffer fill it whole, unterminated,
// and answer 0; shorter ones are terminated.
TEST_F(HandlesTest, IdentifiersFillTheBufferWithoutTerminatorWhenTooLong) {
  // Longer than the 100 bytes offered below but shorter than the session's 1024-byte buffer, so
  // the camera can still be opened by its full identifier.
  const std::string longId(1000, 'x');
  ASSERT_EQ(TsimSetDeviceId(0, longId.data(), static_cast<uint32_t>(longId.size())), 0);
  CameraSession camera;
  ASSERT_NO_FATAL_FAILURE(camera.open());  // through a 1024-byte buffer

  char id[110];
  // The call is told of 100 bytes while the array has 110, so the last ten '#' reveal a write past
  // the stated size.
  std::memset(id, '#', sizeof id);
  uint32_t size = 100;
  ASSERT_EQ(IFGetDeviceID(camera.interfaceHandle, 0, id, &size), 0);
  EXPECT_EQ(std::string(id, 100), longId.substr(0, 100));
  EXPECT_EQ(std::string(id + 100, 10), std::string(10, '#'));
  // The size comes back as 100, not the 1001 that the whole identifier and its terminator need,
  // and the status is 0. A caller has to look for a terminator before using the result as a C
  // string.
  EXPECT_EQ(size, 100u);

  std::memset(id, '#', sizeof id);
  size = 3;
  ASSERT_EQ(TLGetInterfaceID(camera.transport, 0, id, &size), 0);
  EXPECT_EQ(std::string(id, 4), "SIM#");
  // A null buffer turns the call into a size query: 8 characters and the terminator give 9.
  size = 0;
  ASSERT_EQ(TLGetInterfaceID(camera.transport, 0, nullptr, &size), 0);
  EXPECT_EQ(size, std::strlen("SIM-IF-0") + 1) << "without a buffer: the size needed";

  std::memset(id, '#', sizeof id);
  // The boundary case: "Stream0" has exactly 7 characters, so the text fits whole but its
  // terminator does not, and the '#' after it survives.
  size = 7;
  ASSERT_EQ(DevGetDataStreamID(camera.device, 0, id, &size), 0);
  EXPECT_EQ(std::string(id, 8), "Stream0#");
}

// Every kind of wrong handle gets a negative status from every function.
TEST_F(HandlesTest, WrongStaleAndClosedHandlesAreRefusedEverywhere) {
  CameraSession camera;
  ASSERT_NO_FATAL_FAILURE(camera.open());
  StreamSession stream(camera);
  ASSERT_NO_FATAL_FAILURE(stream.open(1, 16));

  // A closed device handle whose slot is free, and a stale one whose slot a
  // newer open took over.
  char id[64] = {};
  uint32_t size = sizeof id;
  ASSERT_EQ(IFGetDeviceID(camera.interfaceHandle, 0, id, &size), 0);
  uint32_t stale = 0, newer = 0, closed = 0;
  ASSERT_EQ(IFOpenDevice(camera.interfaceHandle, id, 1, &stale), 0);
  ASSERT_EQ(DevClose(stale), 0);
  ASSERT_EQ(IFOpenDevice(camera.interfaceHandle, id, 1, &newer), 0);
  // This open must come after the one for newer, which has to take the slot that stale gave up.
  // Opening anything after the close below could fill the free slot and turn the closed case into
  // a second stale one.
  ASSERT_EQ(IFOpenDevice(camera.interfaceHandle, id, 1, &closed), 0);
  ASSERT_EQ(DevClose(closed), 0);

  uint32_t out = 0;
  uint32_t inOut = 4;
  int32_t value = 0;
  char text[8];
  const int32_t type = 6;
  uint8_t record[8];
  const uint32_t buffer = stream.buffers[0];
  // The calls capture the locals above by reference and vary only the handle, so every other
  // argument stays the same from row to row.
  struct Row {
    const char* name;
    std::function<int32_t(uint32_t)> call;
    uint32_t rightHandle;  // the one handle this call accepts there, or 1
  };
  // DevOpenDataStream also takes a device handle, yet its row needs no exception for
  // camera.device: that device already has its one stream open, so the call is refused anyway.
  const Row rows[] = {
      {"TLClose", [&](uint32_t h) { return TLClose(h); }, 1},
      {"TLUpdateInterfaceList", [&](uint32_t h) { return TLUpdateInterfaceList(h, 0); }, 1},
      {"TLGetNumInterfaces", [&](uint32_t h) { return TLGetNumInterfaces(h, &out); }, 1},
      {"TLGetInterfaceID", [&](uint32_t h) { return TLGetInterfaceID(h, 0, text, &inOut); }, 1},
      {"TLOpenInterface", [&](uint32_t h) { return TLOpenInterface(h, "SIM-IF-0", &out); }, 1},
      {"IFClose", [&](uint32_t h) { return IFClose(h); }, 1},
      {"IFUpdateDeviceList", [&](uint32_t h) { return IFUpdateDeviceList(h, 500); }, 1},
      {"IFGetNumDevices", [&](uint32_t h) { return IFGetNumDevices(h, &out); }, 1},
      {"IFGetDeviceID", [&](uint32_t h) { return IFGetDeviceID(h, 0, text, &inOut); }, 1},
      {"IFOpenDevice", [&](uint32_t h) { return IFOpenDevice(h, id, 1, &out); }, 1},
      {"DevClose", [&](uint32_t h) { return DevClose(h); }, camera.device},
      {"DevGetPort", [&](uint32_t h) { return DevGetPort(h, &out); }, camera.device},
      {"DevGetNumDataStreams", [&](uint32_t h) { return DevGetNumDataStreams(h, &out); }, camera.device},
      {"DevGetDataStreamID", [&](uint32_t h) { return DevGetDataStreamID(h, 0, text, &inOut); }, camera.device},
      {"DevOpenDataStream", [&](uint32_t h) { return DevOpenDataStream(h, "Stream0", &out); }, 1},
      {"RegOpen", [&](uint32_t h) { return RegOpen(h, &out); }, 1},
      {"RegClose", [&](uint32_t h) { return RegClose(h); }, 1},
      {"RegGetData", [&](uint32_t h) { return RegGetData(h, 0x108, 0, nullptr, &value, &inOut); }, 1},
      {"RegSetData", [&](uint32_t h) { return RegSetData(h, 0x110, 0, &type, &value, &inOut); }, 1},
      {"DSClose", [&](uint32_t h) { return DSClose(h); }, 1},
      {"DSAllocAndAnnounceBuffer", [&](uint32_t h) { return DSAllocAndAnnounceBuffer(h, 16, 0, &out); }, 1},
      {"DSQueueBuffer stream", [&](uint32_t h) { return DSQueueBuffer(h, buffer); }, 1},
      {"DSQueueBuffer buffer", [&](uint32_t h) { return DSQueueBuffer(stream.stream, h); }, 1},
      {"DSGetBufferInfo stream", [&](uint32_t h) { return DSGetBufferInfo(h, buffer, 0, nullptr, text, &inOut); }, 1},
      {"DSGetBufferInfo buffer",
       [&](uint32_t h) { return DSGetBufferInfo(stream.stream, h, 1, nullptr, text, &inOut); }, buffer},
      {"DSStartAcquisition", [&](uint32_t h) { return DSStartAcquisition(h, 0, 1); }, 1},
      {"DSStopAcquisition", [&](uint32_t h) { return DSStopAcquisition(h, 0); }, 1},
      {"DSFlushQueue", [&](uint32_t h) { return DSFlushQueue(h, 0); }, 1},
      {"GCRegisterEvent", [&](uint32_t h) { return GCRegisterEvent(h, 1, &out); }, 1},
      {"GCUnregisterEvent", [&](uint32_t h) { return GCUnregisterEvent(h, 1); }, 1},
      {"EventGetData", [&](uint32_t h) { return EventGetData(h, record, &inOut, 0); }, stream.event},
  };
  // Handles of another kind, closed, stale, and made up. The queued buffer
  // is refused by DSQueueBuffer as already queued.
  const uint32_t wrongHandles[] = {0, 0xFFFFFFFFu, 0x12345678u, closed, stale, camera.device, buffer, stream.event};
  for (uint32_t handle : wrongHandles) {
    for (const Row& row : rows) {
      // The skip also protects the test itself: DevClose on camera.device would succeed and close
      // the device that the session still uses.
      if (handle == row.rightHandle) continue;
      // Refused calls can write the size they need, so it is set back each time; 4 stays within
      // the 8-byte text and record.
      inOut = 4;
      EXPECT_LT(row.call(handle), 0) << row.name << " with handle " << std::hex << handle;
    }
  }
  // This handle has to stay open through the loop, because it occupies the slot that stale once
  // named. That it still closes with 0 shows that DevClose on the stale handle did not reach it.
  EXPECT_EQ(DevClose(newer), 0);
}

TEST_F(HandlesTest, ClosingAStreamReleasesItsBuffersAndEvent) {
  CameraSession camera;
  ASSERT_NO_FATAL_FAILURE(camera.open());
  // Copied out of the session because the inner scope destroys it, while the old values are needed
  // afterwards.
  uint32_t oldBuffer = 0, oldEvent = 0, oldStream = 0;
  {
    StreamSession stream(camera);
    ASSERT_NO_FATAL_FAILURE(stream.open(3, 64));
    EXPECT_EQ(TsimLiveHandles(TSIM_HANDLE_STREAM), 1);
    EXPECT_EQ(TsimLiveHandles(TSIM_HANDLE_BUFFER), 3);
    EXPECT_EQ(TsimLiveHandles(TSIM_HANDLE_EVENT), 1);
    uint32_t second = 0;
    EXPECT_LT(DevOpenDataStream(camera.device, "Stream0", &second), 0) << "one stream per device at a time";
    EXPECT_LT(GCRegisterEvent(stream.stream, 1, &second), 0) << "one event per stream";
    EXPECT_LT(GCRegisterEvent(stream.stream, 2, &second), 0) << "only the new-buffer event";
    ASSERT_NO_FATAL_FAILURE(stream.start());
    oldBuffer = stream.buffers[0];
    oldEvent = stream.event;
    oldStream = stream.stream;
  }  // closed while streaming
  EXPECT_EQ(TsimLiveHandles(TSIM_HANDLE_STREAM), 0);
  EXPECT_EQ(TsimLiveHandles(TSIM_HANDLE_BUFFER), 0);
  EXPECT_EQ(TsimLiveHandles(TSIM_HANDLE_EVENT), 0);

  StreamSession again(camera);
  ASSERT_NO_FATAL_FAILURE(again.open(1, 64));
  // The new stream may have taken over the slots of the old one, so the old handles must be
  // refused rather than reach the new objects.
  EXPECT_LT(DSQueueBuffer(again.stream, oldBuffer), 0);
  uint32_t size = 8;
  uint8_t record[8];
  EXPECT_LT(EventGetData(oldEvent, record, &size, 0), 0);
  EXPECT_LT(DSClose(oldStream), 0);
  EXPECT_EQ(camera.execute(kFeatureAcquisition, 0), 0);
}

TEST_F(HandlesTest, AnExclusiveOpenShutsOutOtherOpensOfTheCamera) {
  CameraSession camera;
  ASSERT_NO_FATAL_FAILURE(camera.open());
  uint32_t exclusive = 0;
  EXPECT_LT(IFOpenDevice(camera.interfaceHandle, "SIMCAM-0", 4, &exclusive), 0);
  ASSERT_EQ(DevClose(camera.device), 0);
  // The test closed this handle itself, so the session must no longer name it.
  camera.device = 0;
  ASSERT_EQ(IFOpenDevice(camera.interfaceHandle, "SIMCAM-0", 4, &exclusive), 0);
  uint32_t other = 0;
  // The exclusion works both ways: mode 4 was refused while a mode 1 open existed, and now mode 1
  // is refused while mode 4 holds the camera.
  EXPECT_LT(IFOpenDevice(camera.interfaceHandle, "SIMCAM-0", 1, &other), 0);
  EXPECT_EQ(DevClose(exclusive), 0);
}

}  // namespace
}  // namespace sim_test
