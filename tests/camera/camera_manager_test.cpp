// The camera manager: opening the transport layer, counting and probing
// cameras, opening a camera into a slot (and every way that can fail, with
// nothing left open), model frame delays, frame sizes and closing.
#include <string>
#include <vector>

#include "camera_fixture.h"

namespace vortane::testing {
namespace {

using CameraManagerTest = CameraTest;

// Code of the format that the camera left by TsimReset reports, so passing it to openCamera asks
// for the format already set. Tests about other things use it to get past the format check.
constexpr int32_t kMono8 = 0x01080001;

TEST_F(CameraManagerTest, OpenOnceAndShutdownTwice) {
  int32_t isOpen = -1;
  // checkOpened reports twice: the status is -10003 while closed, and the flag is written as 0
  // even on that failure.
  EXPECT_EQ(manager.checkOpened(isOpen), -10003);
  EXPECT_EQ(isOpen, 0);
  ASSERT_EQ(manager.open(), 0);
  EXPECT_EQ(manager.checkOpened(isOpen), 0);
  EXPECT_EQ(isOpen, 1);
  // Clearing the log here makes the zero count below cover the second open alone, not the calls of
  // the first.
  TsimLogClear();
  EXPECT_EQ(manager.open(), 0);
  EXPECT_EQ(TsimLogCount(), 0u) << "an opened manager calls nothing";
  EXPECT_EQ(manager.shutdown(), 0);
  EXPECT_EQ(TsimLiveHandles(-1), 0);
  TsimLogClear();
  EXPECT_EQ(manager.shutdown(), 0);
  EXPECT_EQ(TsimLogCount(), 0u) << "nothing left to close";
  EXPECT_EQ(manager.checkOpened(isOpen), -10003);
}

// Each case uses its own never-opened manager, while the fixture's manager stays closed, so the
// handle counts belong to `failed` alone. A failure at TLOpenInterface, for example, comes after
// the transport was opened. If the second open called TLOpen again, the transport count would be 2
// instead of 1.
TEST_F(CameraManagerTest, FailedOpenKeepsWhatItGotAndNeverOpensItTwice) {
  struct Case {
    const char* failing;  // null: the transport layer has no interface
    int32_t expected;
  };
  // `expected` is also the status injected into the failing call, so these rows check that it
  // comes back unchanged. The -6 of the last row is not injected: the manager itself returns it
  // when there are zero interfaces.
  const Case cases[] = {{"TLOpen", -1001},           {"TLUpdateInterfaceList", -1002}, {"TLGetNumInterfaces", -1003},
                        {"TLGetInterfaceID", -1004}, {"TLOpenInterface", -1005},       {nullptr, -6}};
  for (const Case& c : cases) {
    TsimReset();
    if (c.failing != nullptr) {
      ASSERT_EQ(TsimFailCall(c.failing, TSIM_ANY_FEATURE, 1, c.expected), 0);
    } else {
      TsimSetInterfaceCount(0);
    }
    CameraManager failed;
    EXPECT_EQ(failed.open(), c.expected) << (c.failing ? c.failing : "no interface");
    int32_t isOpen = -1;
    EXPECT_EQ(failed.checkOpened(isOpen), -10003);
    // Needed for the last case only. The injected failures hit a single call and are used up by
    // the first open.
    TsimSetInterfaceCount(1);
    EXPECT_EQ(failed.open(), 0) << "a later open goes on from what the failed one got";
    EXPECT_EQ(TsimLiveHandles(TSIM_HANDLE_TRANSPORT), 1);
    EXPECT_EQ(TsimLiveHandles(TSIM_HANDLE_INTERFACE), 1);
    failed.shutdown();
    EXPECT_EQ(TsimLiveHandles(-1), 0);
  }
}

// The two added cameras get indices 1 and 2 because TsimReset leaves one camera at index 0, hence
// the total of 3. The start value 99 shows that a refused count leaves its output alone, and the
// count after TsimClearCameras shows that the number is asked for again on each call.
TEST_F(CameraManagerTest, CountsTheCamerasOfTheInterface) {
  uint32_t count = 99;
  EXPECT_EQ(manager.countCameras(count), -10003);
  EXPECT_EQ(count, 99u);
  ASSERT_EQ(manager.open(), 0);
  ASSERT_EQ(TsimAddCamera("Mono8", 64, 48, 0.0), 1);
  ASSERT_EQ(TsimAddCamera("Mono8", 64, 48, 0.0), 2);
  EXPECT_EQ(manager.countCameras(count), 0);
  EXPECT_EQ(count, 3u);
  TsimClearCameras();
  EXPECT_EQ(manager.countCameras(count), 0);
  EXPECT_EQ(count, 0u);
}

TEST_F(CameraManagerTest, OpenCameraRefusalsBeforeAnythingOpens) {
  int32_t cameraIndex = 7;
  EXPECT_EQ(manager.openCamera(0, cameraIndex, 0, 0, 0, kMono8), -10003);
  // Before the manager is opened the index is left as it was; the later refusals set it to -1.
  EXPECT_EQ(cameraIndex, 7);

  ASSERT_EQ(manager.open(), 0);
  TsimClearCameras();
  EXPECT_EQ(manager.openCamera(0, cameraIndex, 0, 0, 0, kMono8), -10001);
  EXPECT_EQ(cameraIndex, -1);

  // With a camera present again, the next refusal can only come from the full slot table (-10000),
  // not from the missing device (-10001).
  ASSERT_EQ(TsimAddCamera("Mono8", 64, 48, 0.0), 0);
  // Fills the table by flag only, with nothing opened behind it. The flags must be cleared again
  // before TearDown shuts the manager down.
  for (int32_t i = 0; i < kCameraSlotCount; ++i) manager.slot(i)->inUse = true;
  cameraIndex = 7;
  EXPECT_EQ(manager.openCamera(0, cameraIndex, 0, 0, 0, kMono8), -10000);
  EXPECT_EQ(cameraIndex, -1);
  for (int32_t i = 0; i < kCameraSlotCount; ++i) manager.slot(i)->inUse = false;
  EXPECT_EQ(TsimLiveHandles(TSIM_HANDLE_DEVICE), 0);
}

// Each step of opening a camera failing in turn: the step's status (or the
// one its failure maps to), the slot free again, no handle left open.
TEST_F(CameraManagerTest, EveryFailureOfOpenCameraLeavesNothingOpen) {
  struct Case {
    const char* failing;
    uint32_t feature;
    // Which matching call fails, counted from 1. Width (0x108) and height (0x10c) are read first
    // for the model's delay and again for the frame size. Failing the first width read therefore
    // only loses the delay, while failing the second read of either ends the opening.
    uint32_t nth;
    int32_t expected;  // 0: the failure does not stop the opening
  };
  const Case cases[] = {
      {"IFUpdateDeviceList", TSIM_ANY_FEATURE, 1, -1101},
      {"IFGetNumDevices", TSIM_ANY_FEATURE, 1, -1102},
      {"IFGetDeviceID", TSIM_ANY_FEATURE, 1, -1103},
      {"IFOpenDevice", TSIM_ANY_FEATURE, 1, -1104},
      {"DevGetPort", TSIM_ANY_FEATURE, 1, -1105},
      {"RegOpen", TSIM_ANY_FEATURE, 1, -1106},
      {"RegGetData", 0x120, 1, -7},  // the current format cannot be read: not accepted
      {"RegSetData", 0x120, 1, -1108},
      {"RegSetData", 0x204, 1, -1109},
      {"RegGetData", 0x128, 1, -1110},
      {"RegSetData", 0x128, 1, -1111},
      {"RegGetData", 0x11c, 1, -1112},
      {"RegSetData", 0x11c, 1, -1113},
      {"RegGetData", 0x118, 1, -1114},
      {"RegSetData", 0x118, 1, -1115},
      {"RegGetData", 0x024, 1, 0},  // unknown model: no frame delay
      {"RegGetData", 0x108, 1, 0},  // the model's delay reads the width first
      {"RegGetData", 0x108, 2, -1118},
      {"RegGetData", 0x10c, 2, -1119},
  };
  for (const Case& c : cases) {
    TsimReset();
    CameraManager cameras;
    ASSERT_EQ(cameras.open(), 0);
    // Rows that expect a transport status inject that same status, so IFOpenDevice injects -1104
    // and must return -1104. The rows expecting -7 or 0 inject -1199 instead, which proves that
    // the failure is mapped or ignored rather than passed through.
    const int32_t injected = c.expected < -1000 ? c.expected : -1199;
    ASSERT_EQ(TsimFailCall(c.failing, c.feature, c.nth, injected), 0);
    int32_t cameraIndex = 7;
    const int32_t status = cameras.openCamera(0, cameraIndex, 0, 0, 0, kMono8);
    const std::string what = std::string(c.failing) + " " + std::to_string(c.feature);
    EXPECT_EQ(status, c.expected) << what;
    EXPECT_EQ(cameraIndex, status == 0 ? 0 : -1) << what;
    EXPECT_EQ(cameras.slot(0)->inUse, status == 0) << what;
    // A successful opening rightly still holds its device here, so these counts apply to failures
    // only. The count over all handle kinds has to wait for the shutdown below.
    if (status != 0) {
      EXPECT_EQ(TsimLiveHandles(TSIM_HANDLE_DEVICE), 0) << what;
      EXPECT_EQ(TsimLiveHandles(TSIM_HANDLE_FEATURES), 0) << what;
    }
    cameras.shutdown();
    EXPECT_EQ(TsimLiveHandles(-1), 0) << what;
  }
}

TEST_F(CameraManagerTest, SystemResourceFailuresFailOpenCamera) {
  struct Case {
    platform::ResourceKind kind;
    // How many creations of this kind succeed before one fails: Event with 1 fails the second
    // event of the opening.
    int skip;
  };
  const Case cases[] = {{platform::ResourceKind::Event, 0},
                        {platform::ResourceKind::Event, 1},
                        {platform::ResourceKind::CriticalSection, 0},
                        {platform::ResourceKind::Thread, 0}};
  // Opened once, before any failure is set up, so that `skip` counts only what openCamera creates.
  // All cases then share slot 0, which each failure must hand back.
  ASSERT_EQ(manager.open(), 0);
  for (const Case& c : cases) {
    platform::failNextCreationsForTesting(c.kind, 1, c.skip);
    int32_t cameraIndex = 7;
    EXPECT_EQ(manager.openCamera(0, cameraIndex, 0, 0, 0, kMono8), -10004);
    EXPECT_EQ(cameraIndex, -1);
    EXPECT_FALSE(manager.slot(0)->inUse);
    EXPECT_EQ(TsimLiveHandles(TSIM_HANDLE_DEVICE), 0);
    // Takes back a failure that was not used up, so it cannot hit the next case.
    platform::failNextCreationsForTesting(c.kind, 0);
  }
}

// Sizes from the camera are checked before anything is allocated from them;
// a pixel-format code outside the six never reaches the camera.
TEST_F(CameraManagerTest, FrameSizeComesFromFormatAndCheckedCameraValues) {
  struct Case {
    const char* format;
    int32_t code;
    int32_t width;
    int32_t height;
    int32_t expected;
    int32_t frameSize;
  };
  // The accepted sizes are width x height x bytes per pixel: 640 x 480 is 307200, doubled for
  // Mono12 and tripled for RGB8Packed. The refused ones each defeat a simpler check. -640 x -480
  // has a positive product, so each side needs its own test. 65536 x 32768 is 2147483648, one more
  // than int32_t holds. 32768 x 32768 pixels still fit, but three bytes for each make 3221225472.
  const Case cases[] = {
      {"Mono8", kMono8, 640, 480, 0, 307200},
      {"Mono12", 0x01100005, 640, 480, 0, 614400},
      {"RGB8Packed", 0x02180014, 640, 480, 0, 921600},
      {"Mono8", kMono8, 0, 480, -6, 0},
      {"Mono8", kMono8, 640, -480, -6, 0},
      {"Mono8", kMono8, -640, -480, -6, 0},
      {"Mono8", kMono8, 65536, 32768, -6, 0},
      {"RGB8Packed", 0x02180014, 32768, 32768, -6, 0},
      {"Mono8", 0x12345678, 640, 480, -6, 0},
  };
  ASSERT_EQ(manager.open(), 0);
  for (const Case& c : cases) {
    TsimClearCameras();
    ASSERT_EQ(TsimAddCamera(c.format, 640, 480, 0.0), 0);
    // The camera is added with a valid size and its width and height registers are overwritten
    // afterwards, so the manager meets the odd values only when it reads them.
    ASSERT_EQ(TsimSetInteger(0, 0x108, c.width), 0);
    ASSERT_EQ(TsimSetInteger(0, 0x10c, c.height), 0);
    TsimLogClear();
    int32_t cameraIndex = 7;
    EXPECT_EQ(manager.openCamera(0, cameraIndex, 0, 0, 0, c.code), c.expected) << c.width << " x " << c.height;
    if (c.expected == 0) {
      EXPECT_EQ(manager.slot(0)->frameSize, c.frameSize);
      EXPECT_EQ(std::string(manager.slot(0)->pixelFormatName), c.format);
      // Gives slot 0 back, because every case looks for its result there.
      EXPECT_EQ(manager.closeCamera(cameraIndex), 0);
    } else {
      EXPECT_EQ(cameraIndex, -1);
      EXPECT_FALSE(manager.slot(0)->inUse);
    }
    if (c.code == 0x12345678) {
      EXPECT_TRUE(loggedCalls("RegSetData", 0x120).empty());
    }
    EXPECT_EQ(TsimLiveHandles(TSIM_HANDLE_DEVICE), 0);
  }
}

TEST_F(CameraManagerTest, RequestedFormatMustSuitTheCurrentOne) {
  struct Case {
    const char* current;
    const char* requested;
    bool accepted;
  };
  // Acceptance depends on the pair, not on equality: Mono14 to Mono10 passes, Mono8 to Mono10 does
  // not. Mono8x is refused although it begins with Mono8, so a matching prefix is not enough.
  const Case cases[] = {
      {"Mono8", "Mono10", false}, {"Mono8", "RGB8Packed", true}, {"BayerBG8", "Mono12", true},
      {"Mono10", "Mono10", true}, {"Mono10", "Mono8", false},    {"Mono14", "Mono10", true},
      {"YUV422", "Mono8", false}, {"Mono8x", "Mono8", false},
  };
  const int32_t camera = openCamera();
  for (const Case& c : cases) {
    ASSERT_EQ(TsimSetText(0, 0x120, c.current, static_cast<uint32_t>(std::string(c.current).size())), 0);
    EXPECT_EQ(manager.isPixelFormatAccepted(camera, c.requested), c.accepted) << c.current << " to " << c.requested;
  }
  ASSERT_EQ(manager.closeCamera(camera), 0);
  // Replaces the Mono8x left by the last row. The opening then starts from a known format, and the
  // -7 comes from the requested code not suiting it.
  ASSERT_EQ(TsimSetText(0, 0x120, "Mono8", 5), 0);
  int32_t cameraIndex = 7;
  EXPECT_EQ(manager.openCamera(0, cameraIndex, 0, 0, 0, 0x01100003), -7);
  EXPECT_EQ(cameraIndex, -1);
}

TEST_F(CameraManagerTest, StartupSettingsAreWrittenOnlyWhereWritable) {
  // Access must be set before openCamera, which makes these writes. Values 1 and 0 must keep 0x128
  // and 0x11c from being written, while 2 lets the write to 0x118 through.
  ASSERT_EQ(TsimSetAccess(0, 0x128, 1), 0);
  ASSERT_EQ(TsimSetAccess(0, 0x11c, 0), 0);
  ASSERT_EQ(TsimSetAccess(0, 0x118, 2), 0);
  ASSERT_EQ(manager.open(), 0);
  int32_t cameraIndex = -1;
  ASSERT_EQ(manager.openCamera(0, cameraIndex, 1, 3, 3, kMono8), 0);
  EXPECT_TRUE(loggedCalls("RegSetData", 0x128).empty());
  EXPECT_TRUE(loggedCalls("RegSetData", 0x11c).empty());
  const std::vector<TsimCall> flag = loggedCalls("RegSetData", 0x118);
  ASSERT_EQ(flag.size(), 1u);
  // The flags passed are 3, so bit 1 is set and the register receives 1, sent as four bytes with
  // the lowest first.
  EXPECT_EQ(sentBytes(flag[0]), std::string("\x01\0\0\0", 4)) << "bit 1 of the start flags";
  int32_t mode = -1;
  ASSERT_EQ(TsimGetInteger(0, 0x204, &mode), 0);
  EXPECT_EQ(mode, 1);
}

TEST_F(CameraManagerTest, ModelFrameDelayComesFromTheModelCode) {
  struct Case {
    std::string model;
    int32_t width;
    int32_t height;
    int32_t computeStatus;
    int32_t stored;  // the delay the opened camera keeps
  };
  // The code is the fifth and sixth characters of the model text: K7 in SIM-K7-0001, R6 in
  // ABCDR6XY, whatever follows. ABCDK is too short, and K7 at the very start or at the ninth
  // character does not count. The delay also depends on the image size: K7 gives 67 at height 1024
  // but 1000 at height 16000.
  const Case cases[] = {
      {"SIM-K7-0001", 16, 1024, 0, 67},
      {"ABCDR5", 16, 1024, 0, 32},
      {"ABCDR6XY", 16, 1024, 0, 32},
      {"ABCDP6", 16, 1024, 0, 47},
      {"ABCDH4", 16, 1024, 0, 66},
      {"ABCDN6", 1280, 1024, 0, 62},
      {"ABCDK7", 16, 16000, 0, 1000},
      {"ABCDK7" + std::string(100, 'x'), 16, 1024, 0, 67},  // longer than the 64-byte read, unterminated
      {"ABCDK", 16, 1024, -6, 0},
      {"K7", 16, 1024, -6, 0},
      {"ABCDEFGHK7", 16, 1024, -6, 0},
  };
  ASSERT_EQ(manager.open(), 0);
  for (const Case& c : cases) {
    TsimClearCameras();
    ASSERT_EQ(TsimAddCamera("Mono8", c.width, c.height, 0.0), 0);
    ASSERT_EQ(TsimSetText(0, 0x024, c.model.data(), static_cast<uint32_t>(c.model.size())), 0);
    int32_t cameraIndex = -1;
    // An unknown model does not fail the opening; the slot just keeps a delay of 0. Only the
    // direct computation below reports it, with -6.
    ASSERT_EQ(manager.openCamera(0, cameraIndex, 0, 0, 0, kMono8), 0) << c.model;
    int32_t stored = -1;
    EXPECT_EQ(manager.getMinFrameDelay(cameraIndex, stored), 0);
    EXPECT_EQ(stored, c.stored) << c.model;
    int32_t computed = -1;
    EXPECT_EQ(manager.computeModelFrameDelay(cameraIndex, computed), c.computeStatus) << c.model;
    if (c.computeStatus < 0) {
      EXPECT_EQ(computed, -1) << "untouched for an unknown model";
    }
    manager.closeCamera(cameraIndex);
  }
}

TEST_F(CameraManagerTest, ProbeReadsAnOpenCameraThroughItsSlot) {
  const int32_t camera = openCamera();
  // Drops the opening's own IFOpenDevice from the log, so the emptiness check below speaks for the
  // probe alone.
  TsimLogClear();
  int32_t format = 0;
  EXPECT_EQ(manager.probePixelFormat(0, format), 0);
  EXPECT_EQ(format, kMono8);
  EXPECT_TRUE(loggedCalls("IFOpenDevice").empty());
  // Exactly one device: the probe neither opened a second one nor closed the slot's.
  EXPECT_EQ(TsimLiveHandles(TSIM_HANDLE_DEVICE), 1);
  // The format changes behind the manager's back, so the second probe passes only if it reads the
  // camera again instead of repeating what was known at opening.
  ASSERT_EQ(TsimSetText(0, 0x120, "Mono12", 6), 0);
  EXPECT_EQ(manager.probePixelFormat(0, format), 0);
  EXPECT_EQ(format, 0x01100005);
  EXPECT_EQ(manager.closeCamera(camera), 0);
}

TEST_F(CameraManagerTest, ProbeOfAClosedCameraClosesWhatItOpened) {
  struct Case {
    const char* failing;  // null: a format none of the six
    int32_t expected;
  };
  const Case cases[] = {
      {nullptr, -6}, {"IFGetDeviceID", -1201}, {"DevGetPort", -1202}, {"RegOpen", -1203}, {"RegGetData", -1204}};
  for (const Case& c : cases) {
    TsimReset();
    CameraManager cameras;
    ASSERT_EQ(cameras.open(), 0);
    if (c.failing != nullptr) {
      ASSERT_EQ(TsimFailCall(c.failing, TSIM_ANY_FEATURE, 1, c.expected), 0);
    } else {
      ASSERT_EQ(TsimSetText(0, 0x120, "YUV422", 6), 0);
    }
    // A marker value that no case may overwrite, since every probe here fails.
    int32_t format = 0x5A5A;
    EXPECT_EQ(cameras.probePixelFormat(0, format), c.expected) << (c.failing ? c.failing : "unknown format");
    EXPECT_EQ(format, 0x5A5A);
    // Counted while the manager is still open, so the probe itself must have closed the device
    // rather than leaving that to a shutdown.
    EXPECT_EQ(TsimLiveHandles(TSIM_HANDLE_DEVICE), 0);
    EXPECT_EQ(TsimLiveHandles(TSIM_HANDLE_FEATURES), 0);
  }
}

TEST_F(CameraManagerTest, SlotsAreTakenLowestFirstAndReleasedWhole) {
  ASSERT_EQ(TsimAddCamera("Mono8", 64, 48, 0.0), 1);
  // Longer than the slot keeps: of the 300 characters the first 255 remain, while the camera is
  // still opened by its full ID.
  const std::string longId(300, 'D');
  ASSERT_EQ(TsimSetDeviceId(1, longId.data(), static_cast<uint32_t>(longId.size())), 0);
  EXPECT_EQ(openCamera(0), 0);
  int32_t second = -1;
  ASSERT_EQ(manager.openCamera(1, second, 0, 0, 0, kMono8), 0);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(std::string(manager.slot(1)->deviceId), longId.substr(0, 255));

  EXPECT_EQ(manager.closeCamera(0), 0);
  // A slot with nothing open answers -10001, whereas index 64 gets -7.
  EXPECT_EQ(manager.closeCamera(0), -10001);
  EXPECT_EQ(manager.closeCamera(64), -7);
  // Slots are reused in place, so this reference stays good after the close and shows what the
  // next opening will find.
  const CameraSlot& released = *manager.slot(0);
  EXPECT_FALSE(released.inUse);
  EXPECT_EQ(released.deviceId[0], '\0');
  EXPECT_FALSE(released.device.valid());
  EXPECT_FALSE(released.featureAccess.valid());
  EXPECT_FALSE(released.handoff.hasFrameMemory());
  EXPECT_EQ(released.frameSize, 0);
  EXPECT_FALSE(released.threadHandle.valid());
  EXPECT_FALSE(released.handoff.hasSyncForTesting());

  // Slot 1 is still in use, so getting 0 shows that the search starts from the lowest slot and
  // does not go on after the last one taken.
  int32_t reopened = -1;
  ASSERT_EQ(manager.openCamera(0, reopened, 0, 0, 0, kMono8), 0);
  EXPECT_EQ(reopened, 0);
}

}  // namespace
}  // namespace vortane::testing
