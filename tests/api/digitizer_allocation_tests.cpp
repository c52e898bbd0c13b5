// Digitizer allocation and release through the exports.
#include <cstring>

#include "platform/kernel.h"
#include "support/hook_recorder.h"
#include "support/stand_ins.h"

namespace vortane::testing {
namespace {

using DigitizerAllocation = StandInTest;

TEST_F(DigitizerAllocation, EveryCallAnswersMinus10003WithoutAContext) {
  int32_t value = 0;
  EXPECT_EQ(IMdigGrab(0, 1), VT_STATUS_NOT_INITIALISED);
  EXPECT_EQ(IMdigGrabWait(0, VT_GRAB_END), VT_STATUS_NOT_INITIALISED);
  EXPECT_EQ(IMdigGrabContinuous(0, 1), VT_STATUS_NOT_INITIALISED);
  EXPECT_EQ(IMdigHalt(0), VT_STATUS_NOT_INITIALISED);
  EXPECT_EQ(IMdigControl(0, VT_CTL_GRAB_MODE, 1), VT_STATUS_NOT_INITIALISED);
  EXPECT_EQ(IMdigInquire(0, VT_INQ_WIDTH, &value), VT_STATUS_NOT_INITIALISED);
  EXPECT_EQ(IMdigHookFunction(0, VT_HOOK_FRAME_END, nullptr, nullptr), VT_STATUS_NOT_INITIALISED);
  // The free returns no status, so the two checks after it stand in for one: none of the calls
  // above may have created a context or reached the transport layer.
  IMdigFree(0);
  EXPECT_EQ(gAppContext.load(), nullptr);
  EXPECT_EQ(TsimLogCount(), 0u);
}

// The number is checked before any camera work starts. 64 and -1 can never be digitizers and are
// refused as arguments, while 3 could be one but is not allocated, so it gets the status for a
// wrong state instead.
TEST_F(DigitizerAllocation, OutOfRangeNumbersCreateOnlyTheContext) {
  int32_t id = 77;
  EXPECT_EQ(IMdigAlloc(system_, 64, 0, 0, &id), VT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(IMdigAlloc(system_, -1, 0, 0, &id), VT_STATUS_INVALID_ARGUMENT);
  // A refused allocation must not write to the caller's variable; 77 is a value no allocation here
  // would store.
  EXPECT_EQ(id, 77);
  ASSERT_NE(gAppContext.load(), nullptr);
  // The context exists by now, but the camera manager is created only for a number that passed the
  // range check.
  EXPECT_EQ(context().cameraManagerForTesting(), nullptr);
  EXPECT_EQ(IMdigGrab(64, 1), VT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(IMdigGrab(-1, 1), VT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(IMdigGrab(3, 1), VT_STATUS_WRONG_STATE);
}

// One camera pixel format and what an allocation must make of it. Bits and bands describe the
// imaging buffer, bytesPerPixel the frame: 8 bits in 3 bands give 3 bytes, and Mono10 takes 2
// bytes because it is stored in 16 bits.
struct FormatCase {
  const char* pixelFormat;
  int32_t imageKind;
  int32_t bits;
  int32_t bands;
  bool color;
  int64_t attribute;
  int32_t bytesPerPixel;
};

class AllocationPerFormat : public StandInTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(AllocationPerFormat, AllocatesBuffersAndFramesOfTheImageKind) {
  const FormatCase& c = GetParam();
  // Width and height differ, so that an allocation that swaps them shows up in the buffer
  // information below.
  useCameras({c.pixelFormat}, 40, 30);
  int32_t id = -1;
  ASSERT_EQ(IMdigAlloc(system_, 0, 0, 0, &id), 0);
  EXPECT_EQ(id, 0);
  const DigitizerSlot& slot = digitizer(0);
  EXPECT_EQ(slot.imageKind, c.imageKind);
  // For Mono10 this is 40 * 30 * 2 = 2400 bytes, for RGB8Packed 40 * 30 * 3 = 3600.
  EXPECT_EQ(slot.frameSize, 40 * 30 * c.bytesPerPixel);
  EXPECT_EQ(slot.grabMode.load(), 2);
  EXPECT_EQ(slot.triggerMode.load(), VT_OFF);
  EXPECT_EQ(slot.invertMode.load(), VT_OFF);
  EXPECT_EQ(slot.mirrorX.load(), VT_DEFAULT);
  for (int32_t buffer : slot.hookBuffers) {
    IsimBufferInfo info{};
    ASSERT_EQ(IsimGetBufferInfo(buffer, &info), 0);
    EXPECT_EQ(info.systemId, system_);
    EXPECT_EQ(info.width, 40);
    EXPECT_EQ(info.height, 30);
    EXPECT_EQ(info.bits, c.bits);
    EXPECT_EQ(info.bands, c.bands);
    EXPECT_EQ(info.colorAllocation, c.color ? 1 : 0);
    EXPECT_EQ(info.attribute, c.attribute);
    // Exactly one fill, with 255, is expected per buffer; a second fill would fail here even if it
    // left the same content.
    EXPECT_EQ(info.fillCount, 1u);
    EXPECT_EQ(info.lastFill, 255.0);
    // Of the rows below only Mono10 has 16 bits. Its samples have 10 significant bits, so the
    // range set on the buffer runs from 0 to 1024 and not to the 16-bit limit.
    if (c.bits == 16) {
      EXPECT_EQ(info.offsetSetting, 0.0);
      EXPECT_EQ(info.maximumSetting, 1024.0);
    }
  }
  // The free has to give back the buffers as well as the slot; this was the only digitizer, so no
  // imaging buffer may be left.
  IMdigFree(0);
  EXPECT_FALSE(digitizer(0).inUse);
  EXPECT_EQ(IsimLiveObjects(ISIM_OBJECT_BUFFER), 0);
}

// The pixel format doubles as the test name, so each row needs a different one made of letters,
// digits and underscores only. BayerBG8 is the row where bands and color disagree: it has a single
// band but still asks for a color allocation.
INSTANTIATE_TEST_SUITE_P(
    Formats, AllocationPerFormat,
    ::testing::Values(FormatCase{"Mono8", VT_IMAGE_MONO8, 8, 1, false, 0x34, 1},
                      FormatCase{"Mono10", VT_IMAGE_MONO16, 16, 1, false, 0x34, 2},
                      FormatCase{"RGB8Packed", VT_IMAGE_RGB24, 8, 3, true, 0x20034, 3},
                      FormatCase{"BayerBG8", VT_IMAGE_BAYER8, 8, 1, true, 0x34, 1}),
    [](const auto& info) { return std::string(info.param.pixelFormat); });

// The refusal comes before the data stream is opened and leaves the camera slot free. The camera
// manager itself stays open, which the last two checks confirm.
TEST_F(DigitizerAllocation, RefusesMono12AndMono14WithoutOpeningTheCamera) {
  for (const char* format : {"Mono12", "Mono14"}) {
    useCameras({format});
    // Setting up the cameras may log calls too; after clearing, the count below covers this
    // allocation alone.
    TsimLogClear();
    int32_t id = -1;
    EXPECT_EQ(IMdigAlloc(system_, 0, 0, 0, &id), VT_STATUS_UNSUPPORTED) << format;
    EXPECT_EQ(id, -1);
    EXPECT_EQ(countCalls("DevOpenDataStream"), 0);
    EXPECT_FALSE(context().cameraManagerForTesting()->slot(0)->inUse);
    int32_t isOpen = 0;
    EXPECT_EQ(context().cameraManagerForTesting()->checkOpened(isOpen), 0);
    EXPECT_EQ(isOpen, 1);
  }
}

// Digitizer n is entry n of the device list, whatever the order of allocation of the others.
// Number 3 is within the permitted range but past the three cameras, and 1 is already taken; both
// get the same status.
TEST_F(DigitizerAllocation, NumbersFollowTheDeviceList) {
  useCameras({"Mono8", "RGB8Packed", "Mono10"});
  int32_t id = -1;
  for (int32_t n = 0; n < 3; ++n) {
    ASSERT_EQ(IMdigAlloc(system_, n, 0, 0, &id), 0);
    EXPECT_EQ(id, n);
  }
  EXPECT_EQ(IMdigAlloc(system_, 3, 0, 0, &id), VT_STATUS_WRONG_STATE);
  EXPECT_EQ(IMdigAlloc(system_, 1, 0, 0, &id), VT_STATUS_WRONG_STATE);
  EXPECT_EQ(digitizer(1).imageKind, VT_IMAGE_RGB24);
  // Mono10 at 64 by 48 pixels with 2 bytes each, 6144 bytes.
  EXPECT_EQ(digitizer(2).frameSize, 64 * 48 * 2);
}

// The refused second allocation touches nothing of the first digitizer:
// not its camera, buffers or settings, and not its hooks; it grabs on.
TEST_F(DigitizerAllocation, ASecondAllocationOfTheSameNumberLeavesTheFirstAsItWas) {
  useCameras({"Mono8", "Mono8"}, 32, 24);
  int32_t id = -1;
  ASSERT_EQ(IMdigAlloc(system_, 1, 0, 0, &id), 0);
  // These settings are read back after the refused call. A second allocation that went through the
  // initialisation again would, for example, put invert back to VT_OFF.
  ASSERT_EQ(IMdigControl(id, VT_CTL_SHARPEN, 40), 0);
  ASSERT_EQ(IMdigControl(id, VT_CTL_INVERT, VT_ON), 0);
  ASSERT_EQ(IMdigControl(id, VT_CTL_GRAB_TIMEOUT, 3000), 0);
  HookRecorder hooks;
  // Locals are destroyed in reverse order, so this must be declared after the recorder. It also
  // covers a failed ASSERT, which leaves the test early while the hook thread could still call
  // into the recorder. On the normal path the context has already been destroyed explicitly and
  // this is a second call.
  const struct Release {
    ~Release() { destroyContext(); }  // the callbacks have returned before the hooks go
  } release;
  hooks.attach(id, {VT_HOOK_FRAME_END});
  const DigitizerSlot& slot = digitizer(1);
  const uint8_t* outputFrame = slot.outputFrame.get();
  const int32_t hookBuffers[2] = {slot.hookBuffers[0], slot.hookBuffers[1]};
  const int32_t cameraIndex = slot.cameraIndex;
  // The logs are cleared and the live counts taken directly before the refused call, so that any
  // difference afterwards comes from it and not from the setup.
  TsimLogClear();
  IsimLogClear();
  const int32_t liveObjects = IsimLiveObjects(-1);
  const int32_t liveHandles = TsimLiveHandles(-1);

  int32_t again = -1;
  EXPECT_EQ(IMdigAlloc(system_, 1, 0, 0, &again), VT_STATUS_WRONG_STATE);
  EXPECT_EQ(again, -1);
  EXPECT_EQ(countCallsBesideStreaming(), 0);
  EXPECT_EQ(IsimLogCount(), 0u);
  EXPECT_EQ(IsimLiveObjects(-1), liveObjects);
  EXPECT_EQ(TsimLiveHandles(-1), liveHandles);
  // The address is compared, not the content: a frame that was freed and allocated anew would be a
  // failure even with equal pixels.
  EXPECT_EQ(slot.outputFrame.get(), outputFrame);
  EXPECT_EQ(slot.hookBuffers[0], hookBuffers[0]);
  EXPECT_EQ(slot.hookBuffers[1], hookBuffers[1]);
  EXPECT_EQ(slot.cameraIndex, cameraIndex);

  int32_t value = 0;
  EXPECT_EQ(IMdigInquire(id, VT_CTL_SHARPEN, &value), 0);
  EXPECT_EQ(value, 40);
  EXPECT_EQ(IMdigInquire(id, VT_CTL_INVERT, &value), 0);
  EXPECT_EQ(value, VT_ON);
  EXPECT_EQ(IMdigInquire(id, VT_CTL_GRAB_TIMEOUT, &value), 0);
  EXPECT_EQ(value, 3000);
  int32_t buffer = 0;
  // The grab target matches the camera of this test, 32 by 24 pixels with 8 bits.
  ImgAllocBuffer2d(system_, 32, 24, 8, 0x34, &buffer);
  EXPECT_EQ(IMdigGrab(id, buffer), 0);
  ASSERT_EQ(IMdigGrabContinuous(id, buffer), 0);
  // Two frame ends, not one, show that the continuous grab keeps running and that the hook
  // registered before the refused call is still attached.
  EXPECT_TRUE(hooks.waitFrameEnds(2));
  EXPECT_EQ(IMdigHalt(id), 0);
  // The context goes before the buffer, so that nothing of the digitizer is left that could still
  // use the buffer when it is freed.
  destroyContext();
  ImgFreeBuffer(buffer);
}

// The digitizers share one camera manager and one transport handle. Freeing 0 keeps both because 1
// still needs them; freeing 1 drops the manager, and the next allocation builds another inside the
// same context.
TEST_F(DigitizerAllocation, LastFreeClosesTheTransportLayerAndTheNextAllocationOpensANewOne) {
  useCameras({"Mono8", "Mono8"});
  int32_t id = -1;
  ASSERT_EQ(IMdigAlloc(system_, 0, 0, 0, &id), 0);
  ASSERT_EQ(IMdigAlloc(system_, 1, 0, 0, &id), 0);
  IMdigFree(0);
  EXPECT_EQ(TsimLiveHandles(TSIM_HANDLE_TRANSPORT), 1);
  IMdigFree(1);
  EXPECT_EQ(context().cameraManagerForTesting(), nullptr);
  EXPECT_EQ(TsimLiveHandles(-1), 0);
  ASSERT_EQ(IMdigAlloc(system_, 1, 0, 0, &id), 0);
  EXPECT_EQ(TsimLiveHandles(TSIM_HANDLE_TRANSPORT), 1);
}

// The text is matched with regard to case: "Software" becomes 20, while "software" makes the whole
// allocation fail with -6.
TEST_F(DigitizerAllocation, TriggerSourceBecomesItsCodeAndAnUnknownTextIsRefused) {
  struct {
    const char* text;
    int32_t status;
    int32_t code;
  } const cases[] = {{"Line1", 0, 17}, {"TransferEnd", 0, 21}, {"Software", 0, 20}, {"software", -6, 0}};
  for (const auto& c : cases) {
    useCameras({"Mono8"});
    // The length is passed without the terminating null, so "Line1" is set as 5 bytes.
    TsimSetText(0, 0x208, c.text, static_cast<uint32_t>(std::strlen(c.text)));
    int32_t id = -1;
    EXPECT_EQ(IMdigAlloc(system_, 0, 0, 0, &id), c.status) << c.text;
    if (c.status == 0) {
      EXPECT_EQ(digitizer(0).triggerSourceCode.load(), c.code);
      IMdigFree(0);
    } else {
      // A refused text must not leave the camera open.
      EXPECT_EQ(TsimLiveHandles(TSIM_HANDLE_DEVICE), 0);
    }
  }
}

// Only the first TLOpen is made to fail, so a retry would succeed. The second allocation still
// answers VT_STATUS_NOT_INITIALISED, which shows that the context remembers the failure.
// Destroying the context clears that: the next allocation tries again and gets as far as finding
// no interface.
TEST_F(DigitizerAllocation, ATransportLayerThatDoesNotOpenIsNotRetried) {
  TsimFailCall("TLOpen", TSIM_ANY_FEATURE, 1, -1001);
  int32_t id = -1;
  EXPECT_EQ(IMdigAlloc(system_, 0, 0, 0, &id), -1001);
  EXPECT_EQ(IMdigAlloc(system_, 0, 0, 0, &id), VT_STATUS_NOT_INITIALISED);
  TsimSetInterfaceCount(0);
  destroyContext();
  EXPECT_EQ(IMdigAlloc(system_, 0, 0, 0, &id), VT_STATUS_UNSUPPORTED);
}

// 0 and positive statuses are success: a transport layer that opens with a
// positive status is answered so, and its handle is closed with the context.
TEST_F(DigitizerAllocation, ATransportLayerOpenedWithAPositiveStatusIsClosedWithTheContext) {
  TsimAnswerCall("TLOpen", TSIM_ANY_FEATURE, 1, 5);
  int32_t id = -1;
  EXPECT_EQ(IMdigAlloc(system_, 0, 0, 0, &id), 5);
  EXPECT_EQ(TsimLiveHandles(TSIM_HANDLE_TRANSPORT), 1);
  destroyContext();
  EXPECT_EQ(TsimLiveHandles(TSIM_HANDLE_TRANSPORT), 0);
}

// Every failure of an allocation leaves the slot free, nothing of the
// digitizer alive in either stand-in, and the next allocation working.
struct FailureCase {
  const char* name;
  const char* transportFunction;  // or null
  // Used only together with a transport function; TSIM_ANY_FEATURE goes with calls that are not
  // tied to one feature.
  uint32_t featureId;
  // Counts from 1, beginning when the fault is set, so calls made for digitizer 0 do not count.
  uint32_t nth;
  int32_t imagingSkip;  // >= 0: fail the imaging allocation after this many
  int kernelResource;   // >= 0: platform::ResourceKind to fail once
  int kernelSkip;       // successful creations of that kind before it
  int32_t expected;     // 0: any negative status
};

class AllocationFailure : public StandInTest, public ::testing::WithParamInterface<FailureCase> {};

// Sets one fault, lets the allocation of digitizer 1 run into it, then compares the live objects
// with those before. Each row of the table arms exactly one of the three kinds of fault.
TEST_P(AllocationFailure, UndoesEverything) {
  const FailureCase& c = GetParam();
  int32_t id = -1;
  // Digitizer 0 keeps the camera manager open, so that the failure hits
  // the allocation of digitizer 1 itself.
  useCameras({"Mono8", "Mono8"});
  ASSERT_EQ(IMdigAlloc(system_, 0, 0, 0, &id), 0);
  // The baseline is taken once digitizer 0 is streaming; a handle that its start added later would
  // look like a leak of digitizer 1.
  waitForStreams(1);
  const int32_t buffersBefore = IsimLiveObjects(ISIM_OBJECT_BUFFER);
  const int32_t handlesBefore = TsimLiveHandles(-1);

  if (c.transportFunction != nullptr) TsimFailCall(c.transportFunction, c.featureId, c.nth, -1010);
  if (c.imagingSkip >= 0) IsimFailAllocations(static_cast<uint32_t>(c.imagingSkip), 1);
  if (c.kernelResource >= 0) {
    platform::failNextCreationsForTesting(static_cast<platform::ResourceKind>(c.kernelResource), 1, c.kernelSkip);
  }
  // The first allocation stored 0 here; reset to -1 so that the check below can tell whether the
  // failed one wrote to it.
  id = -1;
  const int32_t result = IMdigAlloc(system_, 1, 0, 0, &id);
  if (c.expected == 0) {
    EXPECT_LT(result, 0);
  } else {
    EXPECT_EQ(result, c.expected);
  }
  // All faults are disarmed before the checks, whether or not they were hit, so that neither the
  // last allocation here nor a later test meets one.
  for (auto kind : {platform::ResourceKind::Event, platform::ResourceKind::Thread,
                    platform::ResourceKind::CriticalSection}) {
    platform::failNextCreationsForTesting(kind, 0);
  }
  TsimClearFaults();
  IsimFailAllocations(0, 0);

  EXPECT_EQ(id, -1);
  EXPECT_FALSE(digitizer(1).inUse);
  EXPECT_EQ(IsimLiveObjects(ISIM_OBJECT_BUFFER), buffersBefore);
  EXPECT_EQ(TsimLiveHandles(-1), handlesBefore);
  // The same number must be usable again at once, which fails if anything of the slot was left
  // half initialised.
  ASSERT_EQ(IMdigAlloc(system_, 1, 0, 0, &id), 0);
  EXPECT_EQ(id, 1);
}

// Any negative value means no kernel fault, since the test arms one only for values from 0 up. The
// kinds are kept as int so that the same field can hold it.
constexpr int kNoKernelFault = -1;
constexpr int kEvent = static_cast<int>(platform::ResourceKind::Event);
constexpr int kThread = static_cast<int>(platform::ResourceKind::Thread);
constexpr int kLock = static_cast<int>(platform::ResourceKind::CriticalSection);

// The skip counts follow the order of creation. Events 0 and 1 are the camera's, so skipping 2
// fails the first of the digitizer's seven and skipping 8 the last, the ninth in all. In the same
// way nth 2 of IFOpenDevice passes the probing and hits the real opening.
INSTANTIATE_TEST_SUITE_P(
    Faults, AllocationFailure,
    ::testing::Values(
        FailureCase{"UpdateDeviceList", "IFUpdateDeviceList", TSIM_ANY_FEATURE, 1, -1, kNoKernelFault, 0, -1010},
        FailureCase{"GetNumDevices", "IFGetNumDevices", TSIM_ANY_FEATURE, 1, -1, kNoKernelFault, 0, -1010},
        FailureCase{"ProbeDeviceId", "IFGetDeviceID", TSIM_ANY_FEATURE, 1, -1, kNoKernelFault, 0, -1010},
        FailureCase{"ProbeOpenDevice", "IFOpenDevice", TSIM_ANY_FEATURE, 1, -1, kNoKernelFault, 0, -1010},
        FailureCase{"ProbePixelFormat", "RegGetData", 0x120, 1, -1, kNoKernelFault, 0, -1010},
        FailureCase{"OpenDevice", "IFOpenDevice", TSIM_ANY_FEATURE, 2, -1, kNoKernelFault, 0, -1010},
        FailureCase{"OpenPort", "DevGetPort", TSIM_ANY_FEATURE, 2, -1, kNoKernelFault, 0, -1010},
        FailureCase{"OpenFeatures", "RegOpen", TSIM_ANY_FEATURE, 2, -1, kNoKernelFault, 0, -1010},
        FailureCase{"WritePixelFormat", "RegSetData", 0x120, 1, -1, kNoKernelFault, 0, -1010},
        FailureCase{"WriteTriggerMode", "RegSetData", 0x204, 1, -1, kNoKernelFault, 0, -1010},
        FailureCase{"ReadWidth", "RegGetData", 0x108, 2, -1, kNoKernelFault, 0, -1010},
        FailureCase{"ReadHeightAfterOpen", "RegGetData", 0x10c, 3, -1, kNoKernelFault, 0, -1010},
        FailureCase{"ReadTriggerSource", "RegGetData", 0x208, 1, -1, kNoKernelFault, 0, -1010},
        FailureCase{"FirstBuffer", nullptr, 0, 0, 0, kNoKernelFault, 0, VT_STATUS_ALLOCATION_FAILED},
        FailureCase{"SecondBuffer", nullptr, 0, 0, 1, kNoKernelFault, 0, VT_STATUS_ALLOCATION_FAILED},
        // The camera slot's two events, lock and acquisition thread come
        // first, then the digitizer's seven events, two locks and hook thread.
        FailureCase{"CameraEvent", nullptr, 0, 0, -1, kEvent, 1, 0},
        FailureCase{"CameraLock", nullptr, 0, 0, -1, kLock, 0, 0},
        FailureCase{"AcquisitionThread", nullptr, 0, 0, -1, kThread, 0, 0},
        FailureCase{"GrabStopEvent", nullptr, 0, 0, -1, kEvent, 2, VT_STATUS_ALLOCATION_FAILED},
        FailureCase{"LastHookEvent", nullptr, 0, 0, -1, kEvent, 8, VT_STATUS_ALLOCATION_FAILED},
        FailureCase{"HookLock", nullptr, 0, 0, -1, kLock, 1, VT_STATUS_ALLOCATION_FAILED},
        FailureCase{"GrabLock", nullptr, 0, 0, -1, kLock, 2, VT_STATUS_ALLOCATION_FAILED},
        FailureCase{"HookThread", nullptr, 0, 0, -1, kThread, 1, VT_STATUS_ALLOCATION_FAILED}),
    [](const auto& info) { return std::string(info.param.name); });

// Number 5 is in range but unallocated, -1 and 64 are out of range, and the second free of 0 finds
// the slot already released. None of them may disturb an allocated digitizer.
TEST_F(DigitizerAllocation, FreeIgnoresWhatIsNotAllocated) {
  int32_t id = -1;
  ASSERT_EQ(IMdigAlloc(system_, 0, 0, 0, &id), 0);
  IMdigFree(5);
  IMdigFree(-1);
  IMdigFree(64);
  EXPECT_TRUE(digitizer(0).inUse);
  IMdigFree(0);
  IMdigFree(0);
  EXPECT_FALSE(digitizer(0).inUse);
}

}  // namespace
}  // namespace vortane::testing
