// The fault matrix: each transport-layer call, imaging-library allocation
// and system resource of a digitizer's life made to fail in turn, in a run of
// allocation, single grab, control, continuous grab and free. Every row says
// in which phase its fault is armed and what the system promises then: the
// status of the call it hits, a digitizer that is fully usable or fully
// released, nothing left alive in either stand-in, and a next allocation
// that works.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "platform/abi/transport_abi.h"
#include "reliability/reliability_support.h"
#include "support/frames.h"
#include "support/stand_ins.h"

namespace vortane::testing {
namespace {

constexpr int32_t kWidth = 16;
constexpr int32_t kHeight = 12;
constexpr double kFramesPerSecond = 1000.0;
// A grab that is to time out waits this long; one that is to find a frame
// waits up to the bound, so that a busy machine cannot make it time out.
constexpr int32_t kGrabTimeoutMs = 60;

// Where a row's fault is armed. Streaming: after the allocation, on the
// acquisition thread's loop, waited for before the run goes on. The
// free-running single grab between them makes no transport call of its own.
enum class Phase { Allocation, Streaming, Control, ContinuousGrab, Free };

// What the system promises when the fault strikes.
enum class Outcome {
  Unnoticed,          // every call answers as without the fault
  Refused,            // the call it hits answers `status`; a refused allocation leaves the digitizer free
  TransportUnopened,  // the allocation answers `status`, later ones -10003 until the context goes
  StreamLost,         // the acquisition thread ends: grabs time out until a restarting control
                      // starts the stream again
  StreamStopped,      // a restarting control answers `status`; grabs time out until the camera is closed
  GrabThreadRefused,  // IMdigGrabContinuous answers `status` and the next start works
  CloseRefused,       // the handle whose close was refused stays with the transport layer, nothing else
};

// How the run allocates and releases its digitizer: IMdigAlloc and
// IMdigFree, or IMappAllocDefault and IMappFreeDefault with the whole set.
enum class Allocator { Digitizer, Defaults };

struct MatrixRow {
  Fault fault;
  Phase phase;
  Outcome outcome;
  int32_t status = 0;  // what the call the fault hits answers
  int hitStep = -1;    // in the control phase: the step of the sweep it hits
  Allocator allocator = Allocator::Digitizer;
};

// ---- The control phase: one call of every control and inquire that
// reaches the camera, in order, with the transport calls it makes. ----

enum class Call { Control, Inquire };
struct Touch {
  const char* function = nullptr;
  uint32_t feature = 0;
};
// A restarting control stops and starts the acquisition thread around its
// write; the camera free-runs after it, or waits for software triggers.
enum class Restart { No, FreeRunning, Triggered };
struct SweepStep {
  Call call;
  int32_t type;
  double value;
  Touch touches[2];
  Restart restart = Restart::No;
};

constexpr SweepStep featureWrite(int32_t type, double value, uint32_t feature) {
  return {Call::Control, type, value, {{"RegSetData", feature}, {}}};
}
constexpr SweepStep restartingWrite(int32_t type, double value, uint32_t feature, Restart after) {
  return {Call::Control, type, value, {{"RegSetData", feature}, {}}, after};
}
constexpr SweepStep balanceWrite(int32_t type) {
  return {Call::Control, type, 50, {{"RegSetData", 0x31c}, {"RegSetData", 0x320}}};
}
constexpr SweepStep featureRead(int32_t type, uint32_t feature) {
  return {Call::Inquire, type, 0, {{"RegGetData", feature}, {}}};
}
constexpr SweepStep balanceRead(int32_t type) {
  return {Call::Inquire, type, 0, {{"RegSetData", 0x31c}, {"RegGetData", 0x320}}};
}

// Ends with the camera triggered by software, for the continuous-grab phase.
constexpr SweepStep kSweep[] = {
    featureWrite(VT_CTL_BALANCE_AUTO, 0, 0x318),
    featureWrite(VT_CTL_SETTING_300, 7, 0x300),
    featureWrite(VT_CTL_SETTING_30C, 7, 0x30c),
    featureWrite(VT_CTL_SETTING_110, 7, 0x110),
    featureWrite(VT_CTL_SETTING_114, 7, 0x114),
    featureWrite(VT_CTL_TEST_IMAGE, 0, 0x124),
    featureWrite(VT_CTL_SETTING_210, 7, 0x210),
    featureWrite(VT_CTL_EXPOSURE_MODE, VT_VALUE_EXPOSURE_TIMED, 0x254),
    featureWrite(VT_CTL_STROBE_SOURCE, VT_VALUE_STROBE_OUT, 0x258),
    featureWrite(VT_CTL_STROBE_POLARITY, VT_VALUE_LEVEL_LOW, 0x25c),
    featureWrite(VT_CTL_SETTING_260, 7, 0x260),
    featureWrite(VT_CTL_SETTING_264, 7, 0x264),
    balanceWrite(VT_CTL_RED_BALANCE),
    balanceWrite(VT_CTL_BLUE_BALANCE),
    featureWrite(VT_CTL_SETTING_304, 7, 0x304),
    featureWrite(VT_CTL_USER_SET_SELECTOR, VT_VALUE_USER_SET1, 0x400),
    featureWrite(VT_CTL_DEFAULT_USER_SET, VT_DEFAULT, 0x40c),
    featureWrite(VT_CTL_SETTING_000, 7, 0x000),
    featureWrite(VT_CTL_LEVEL_COMMAND, VT_VALUE_LEVEL_LOW, 0x268),
    featureWrite(VT_CTL_USER_SET_COMMAND_404, 0, 0x404),
    featureWrite(VT_CTL_USER_SET_COMMAND_408, 0, 0x408),
    featureWrite(VT_CTL_SETTING_338, 7, 0x338),
    featureWrite(VT_CTL_SETTING_410, 7, 0x410),
    featureWrite(VT_CTL_LINE_SELECTOR, VT_VALUE_LINE2, 0x418),
    featureWrite(VT_CTL_LINE_DIRECTION, VT_VALUE_INPUT, 0x41c),
    featureWrite(VT_CTL_USER_OUTPUT_428, VT_VALUE_OUTPUT_428_0, 0x428),
    featureWrite(VT_CTL_USER_OUTPUT_42C, VT_VALUE_OUTPUT_42C_0, 0x42c),
    featureWrite(VT_CTL_SETTING_430, 7, 0x430),
    featureWrite(VT_CTL_SETTING_434, 7, 0x434),
    featureWrite(VT_CTL_COLOR_INTERPOLATION, VT_VALUE_INTERPOLATION_3X3, 0x33c),
    restartingWrite(VT_CTL_TRIGGER_SOURCE, VT_VALUE_TRIGGER_SOFTWARE, 0x208, Restart::FreeRunning),
    restartingWrite(VT_CTL_TRIGGER_CONDITION, VT_VALUE_RISING_EDGE, 0x20c, Restart::FreeRunning),
    restartingWrite(VT_CTL_TRIGGER_MODE, VT_ON, 0x204, Restart::Triggered),
    featureRead(VT_INQ_WIDTH, 0x108),
    featureRead(VT_INQ_HEIGHT, 0x10c),
    featureRead(VT_CTL_TRIGGER_SOURCE, 0x208),
    featureRead(VT_CTL_BALANCE_AUTO, 0x318),
    featureRead(VT_CTL_SETTING_300, 0x300),
    featureRead(VT_CTL_TRIGGER_CONDITION, 0x20c),
    featureRead(VT_CTL_SETTING_30C, 0x30c),
    featureRead(VT_CTL_SETTING_110, 0x110),
    featureRead(VT_CTL_SETTING_114, 0x114),
    featureRead(VT_INQ_FLAG_11C, 0x11c),
    featureRead(VT_INQ_SETTING_128, 0x128),
    featureRead(VT_CTL_TEST_IMAGE, 0x124),
    featureRead(VT_CTL_SETTING_210, 0x210),
    featureRead(VT_CTL_EXPOSURE_MODE, 0x254),
    featureRead(VT_CTL_STROBE_SOURCE, 0x258),
    featureRead(VT_CTL_STROBE_POLARITY, 0x25c),
    featureRead(VT_CTL_SETTING_260, 0x260),
    featureRead(VT_CTL_SETTING_264, 0x264),
    balanceRead(VT_CTL_RED_BALANCE),
    balanceRead(VT_CTL_BLUE_BALANCE),
    featureRead(VT_CTL_SETTING_304, 0x304),
    featureRead(VT_CTL_USER_SET_SELECTOR, 0x400),
    featureRead(VT_CTL_DEFAULT_USER_SET, 0x40c),
    featureRead(VT_CTL_SETTING_000, 0x000),
    featureRead(VT_INQ_TEXT_004, 0x004),
    featureRead(VT_INQ_MODEL_NAME, 0x024),
    featureRead(VT_INQ_TEXT_0C4, 0x0c4),
    featureRead(VT_INQ_TEXT_084, 0x084),
    featureRead(VT_INQ_TEXT_0A4, 0x0a4),
    featureRead(VT_CTL_SETTING_338, 0x338),
    featureRead(VT_CTL_SETTING_410, 0x410),
    featureRead(VT_CTL_LINE_SELECTOR, 0x418),
    featureRead(VT_CTL_LINE_DIRECTION, 0x41c),
    featureRead(VT_INQ_READING_420, 0x420),
    featureRead(VT_INQ_READING_424, 0x424),
    featureRead(VT_CTL_USER_OUTPUT_428, 0x428),
    featureRead(VT_CTL_USER_OUTPUT_42C, 0x42c),
    featureRead(VT_CTL_SETTING_430, 0x430),
    featureRead(VT_CTL_SETTING_434, 0x434),
    featureRead(VT_CTL_COLOR_INTERPOLATION, 0x33c),
};

constexpr int stepOf(Call call, int32_t type) {
  for (int i = 0; i < static_cast<int>(std::size(kSweep)); ++i) {
    if (kSweep[i].call == call && kSweep[i].type == type) return i;
  }
  return -1;
}

using platform::ResourceKind;
using O = Outcome;
using P = Phase;
constexpr int32_t kNotOpened = VT_STATUS_NOT_INITIALISED;
constexpr int32_t kThreadEnded = VT_STATUS_SLOT_NOT_OPEN;  // the stream could not be set up
constexpr int32_t kNoMemory = VT_STATUS_ALLOCATION_FAILED;

// Every fault outside the control sweep's own feature calls, in the order the
// life cycle meets them.
const MatrixRow kRows[] = {
    // Opening the transport layer and its first interface.
    {transportFault("TLOpen", 1), P::Allocation, O::TransportUnopened, kRefusal},
    {transportFault("TLUpdateInterfaceList", 1), P::Allocation, O::TransportUnopened, kRefusal},
    {transportFault("TLGetNumInterfaces", 1), P::Allocation, O::TransportUnopened, kRefusal},
    {transportFault("TLGetInterfaceID", 1), P::Allocation, O::TransportUnopened, kRefusal},
    {transportFault("TLOpenInterface", 1), P::Allocation, O::TransportUnopened, kRefusal},
    // Counting (allocation, then openCamera) and probing the camera.
    {transportFault("IFUpdateDeviceList", 1), P::Allocation, O::Refused, kRefusal},
    {transportFault("IFUpdateDeviceList", 2), P::Allocation, O::Refused, kRefusal},
    {transportFault("IFGetNumDevices", 1), P::Allocation, O::Refused, kRefusal},
    {transportFault("IFGetNumDevices", 2), P::Allocation, O::Refused, kRefusal},
    {transportFault("IFGetDeviceID", 1), P::Allocation, O::Refused, kRefusal},
    {transportFault("IFOpenDevice", 1), P::Allocation, O::Refused, kRefusal},
    {transportFault("DevGetPort", 1), P::Allocation, O::Refused, kRefusal},
    {transportFault("RegOpen", 1), P::Allocation, O::Refused, kRefusal},
    {featureFault("RegGetData", 0x120, 1), P::Allocation, O::Refused, kRefusal},
    // Opening the camera into its slot and configuring it.
    {transportFault("IFGetDeviceID", 2), P::Allocation, O::Refused, kRefusal},
    {transportFault("IFOpenDevice", 2), P::Allocation, O::Refused, kRefusal},
    {transportFault("DevGetPort", 2), P::Allocation, O::Refused, kRefusal},
    {transportFault("RegOpen", 2), P::Allocation, O::Refused, kRefusal},
    // An unreadable current format accepts no requested one.
    {featureFault("RegGetData", 0x120, 2), P::Allocation, O::Refused, VT_STATUS_INVALID_ARGUMENT},
    {featureFault("RegSetData", 0x120, 1), P::Allocation, O::Refused, kRefusal},
    {featureFault("RegSetData", 0x204, 1), P::Allocation, O::Refused, kRefusal},
    {featureFault("RegGetData", 0x128, 1), P::Allocation, O::Refused, kRefusal},
    {featureFault("RegSetData", 0x128, 1), P::Allocation, O::Refused, kRefusal},
    {featureFault("RegGetData", 0x11c, 1), P::Allocation, O::Refused, kRefusal},
    {featureFault("RegSetData", 0x11c, 1), P::Allocation, O::Refused, kRefusal},
    {featureFault("RegGetData", 0x118, 1), P::Allocation, O::Refused, kRefusal},
    {featureFault("RegSetData", 0x118, 1), P::Allocation, O::Refused, kRefusal},
    // The model's frame delay: an unreadable name or size gives no delay.
    {featureFault("RegGetData", 0x024, 1), P::Allocation, O::Unnoticed},
    {featureFault("RegGetData", 0x108, 1), P::Allocation, O::Unnoticed},
    {featureFault("RegGetData", 0x10c, 1), P::Allocation, O::Unnoticed},
    {featureFault("RegGetData", 0x108, 2), P::Allocation, O::Refused, kRefusal},
    {featureFault("RegGetData", 0x10c, 2), P::Allocation, O::Refused, kRefusal},
    // The acquisition thread's stream set-up: the start sees the thread end.
    {transportFault("DevGetNumDataStreams", 1), P::Allocation, O::Refused, kThreadEnded},
    {transportFault("DevGetDataStreamID", 1), P::Allocation, O::Refused, kThreadEnded},
    {transportFault("DevOpenDataStream", 1), P::Allocation, O::Refused, kThreadEnded},
    {transportFault("DSAllocAndAnnounceBuffer", 1), P::Allocation, O::Refused, kThreadEnded},
    {transportFault("DSAllocAndAnnounceBuffer", 2), P::Allocation, O::Refused, kThreadEnded},
    {transportFault("DSQueueBuffer", 1), P::Allocation, O::Refused, kThreadEnded},
    {transportFault("DSQueueBuffer", 2), P::Allocation, O::Refused, kThreadEnded},
    {transportFault("GCRegisterEvent", 1), P::Allocation, O::Refused, kThreadEnded},
    {transportFault("DSStartAcquisition", 1), P::Allocation, O::Refused, kThreadEnded},
    {featureFault("RegSetData", 0x154, 1), P::Allocation, O::Refused, kThreadEnded},
    // Back in the allocation: size, trigger source, imaging-library buffers.
    {featureFault("RegGetData", 0x108, 3), P::Allocation, O::Refused, kRefusal},
    {featureFault("RegGetData", 0x10c, 3), P::Allocation, O::Refused, kRefusal},
    {featureFault("RegGetData", 0x208, 1), P::Allocation, O::Refused, kRefusal},
    {imagingFault(1), P::Allocation, O::Refused, kNoMemory},
    {imagingFault(2), P::Allocation, O::Refused, kNoMemory},
    // The application defaults: application, system, display (whose id no
    // step relies on), then image and hook buffers.
    {imagingFault(1), P::Allocation, O::Refused, kNoMemory, -1, Allocator::Defaults},
    {imagingFault(2), P::Allocation, O::Refused, kNoMemory, -1, Allocator::Defaults},
    {imagingFault(3), P::Allocation, O::Unnoticed, 0, -1, Allocator::Defaults},
    {imagingFault(4), P::Allocation, O::Refused, kNoMemory, -1, Allocator::Defaults},
    {imagingFault(5), P::Allocation, O::Refused, kNoMemory, -1, Allocator::Defaults},
    {imagingFault(6), P::Allocation, O::Refused, kNoMemory, -1, Allocator::Defaults},
    // The acquisition thread's loop.
    {transportFault("EventGetData", 1), P::Streaming, O::StreamLost},
    {transportFault("DSQueueBuffer", 1), P::Streaming, O::StreamLost},
    {transportFault("DSGetBufferInfo", 1), P::Streaming, O::Unnoticed},
    // Restarting controls: the first restart's thread cannot be created; the
    // stop command of the thread it replaces is refused.
    {kernelFault(ResourceKind::Thread, 1), P::Control, O::StreamStopped, kNoMemory,
     stepOf(Call::Control, VT_CTL_TRIGGER_SOURCE)},
    {featureFault("RegSetData", 0x154, 1), P::Control, O::Unnoticed},
    // Software-triggered grabs: the first single grab's trigger, then the
    // first continuous pass's (that pass times out, the grab goes on).
    {featureFault("RegSetData", 0x164, 1), P::ContinuousGrab, O::Refused, kRefusal},
    {featureFault("RegSetData", 0x164, 3), P::ContinuousGrab, O::Unnoticed},
    {kernelFault(ResourceKind::Thread, 1), P::ContinuousGrab, O::GrabThreadRefused, kNoMemory},
    // Release: the thread's stop sequence, closeCamera, shutdown.
    {transportFault("DSStopAcquisition", 1), P::Free, O::Unnoticed},
    {transportFault("GCUnregisterEvent", 1), P::Free, O::Unnoticed},
    {transportFault("DSFlushQueue", 1), P::Free, O::Unnoticed},
    {transportFault("DSFlushQueue", 2), P::Free, O::Unnoticed},
    {transportFault("DSClose", 1), P::Free, O::CloseRefused},
    {featureFault("RegSetData", 0x154, 1), P::Free, O::Unnoticed},
    {featureFault("RegSetData", 0x154, 2), P::Free, O::Unnoticed},
    {transportFault("RegClose", 1), P::Free, O::CloseRefused},
    {transportFault("DevClose", 1), P::Free, O::CloseRefused},
    {transportFault("IFClose", 1), P::Free, O::CloseRefused},
    {transportFault("TLClose", 1), P::Free, O::CloseRefused},
};

// The rows above, then one for each feature call of the control sweep, at
// the first step that makes it.
std::vector<MatrixRow> matrixRows() {
  std::vector<MatrixRow> rows(std::begin(kRows), std::end(kRows));
  std::vector<std::string> seen;
  for (int i = 0; i < static_cast<int>(std::size(kSweep)); ++i) {
    for (const Touch& touch : kSweep[i].touches) {
      if (touch.function == nullptr) continue;
      const Fault fault = featureFault(touch.function, touch.feature, 1);
      const std::string name = describe(fault);
      if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
      seen.push_back(name);
      const Outcome outcome = kSweep[i].restart == Restart::No ? O::Refused : O::StreamStopped;
      rows.push_back({fault, P::Control, outcome, kRefusal, i});
    }
  }
  return rows;
}

const char* phaseName(Phase phase) {
  switch (phase) {
    case P::Allocation: return "allocation";
    case P::Streaming: return "streaming";
    case P::Control: return "control";
    case P::ContinuousGrab: return "continuous grab";
    case P::Free: return "free";
  }
  return "?";
}

std::string describe(const MatrixRow& row) {
  const char* allocator = row.allocator == Allocator::Defaults ? " of the application defaults" : "";
  return describe(row.fault) + " in " + phaseName(row.phase) + allocator;
}

// Repeats a refused close, so that the stand-in releases what it kept.
int32_t closeAgain(const char* function, uint32_t handle) {
  const std::string name = function;
  if (name == "DSClose") return DSClose(handle);
  if (name == "RegClose") return RegClose(handle);
  if (name == "DevClose") return DevClose(handle);
  if (name == "IFClose") return IFClose(handle);
  return TLClose(handle);
}

// One run of the life cycle with one row's fault, on digitizer 0 of a
// single small camera.
class LifeCycleRun {
 public:
  LifeCycleRun(const MatrixRow& row, int32_t systemId, int32_t bufferId)
      : row_(row), system_(systemId), buffer_(bufferId) {}

  void allocation() {
    armIn(P::Allocation);
    int32_t id = -1;
    const int32_t status = defaults() ? IMappAllocDefault(0, &set_.application, &set_.system, &set_.display, &id,
                                                          &set_.image)
                                      : IMdigAlloc(system_, 0, 0, 0, &id);
    const bool hit = strikesIn(P::Allocation) && row_.outcome != O::Unnoticed;
    EXPECT_EQ(status, hit ? row_.status : 0);
    settle(P::Allocation);
    allocated_ = status == 0;
    if (!allocated_) {
      EXPECT_EQ(id, -1);
      EXPECT_FALSE(gAppContext.load()->digitizerForTesting(0).inUse);
      // Nothing of the camera stays open: at most the transport layer and
      // its interface, which the context keeps.
      EXPECT_EQ(TsimLiveHandles(-1), TsimLiveHandles(TSIM_HANDLE_TRANSPORT) + TsimLiveHandles(TSIM_HANDLE_INTERFACE));
      if (row_.outcome == O::TransportUnopened) {
        EXPECT_EQ(IMdigAlloc(system_, 0, 0, 0, &id), kNotOpened);
      }
      EXPECT_EQ(IMdigGrab(0, buffer_), VT_STATUS_WRONG_STATE);
      // What the defaults allocated before the failure is the caller's.
      if (defaults()) IMappFreeDefault(set_.application, set_.system, set_.display, 0, 0);
      return;
    }
    EXPECT_EQ(id, 0);
    EXPECT_EQ(IMdigControl(0, VT_CTL_GRAB_TIMEOUT, kGrabTimeoutMs), 0);
  }

  void streaming() {
    if (!allocated_ || row_.phase != P::Streaming) return;
    armIn(P::Streaming);
    settle(P::Streaming);
    if (row_.outcome == O::StreamLost) framesFlow_ = false;
  }

  void singleGrab() {
    if (!allocated_) return;
    const int32_t expected = framesFlow_ ? 0 : VT_STATUS_TIMEOUT;
    timeOutFor(expected);
    EXPECT_EQ(IMdigGrab(0, buffer_), expected);
    EXPECT_EQ(IMdigGrabWait(0, VT_GRAB_END), expected) << "the frame of the re-armed request";
  }

  void control() {
    if (!allocated_) return;
    armIn(P::Control);
    for (int i = 0; i < static_cast<int>(std::size(kSweep)); ++i) {
      const SweepStep& step = kSweep[i];
      const bool hit = strikesIn(P::Control) && row_.hitStep == i;
      alignas(int32_t) char answer[128] = {};
      const int32_t status = step.call == Call::Control ? IMdigControl(0, step.type, step.value)
                                                        : IMdigInquire(0, step.type, answer);
      EXPECT_EQ(status, hit ? row_.status : 0) << (step.call == Call::Control ? "control " : "inquire ") << step.type;
      if (step.restart == Restart::No || stoppedUntilClosed_) continue;
      // A restart starts a stream that had ended; a failed one leaves it
      // stopped until the camera is closed.
      stoppedUntilClosed_ = hit && row_.outcome == O::StreamStopped;
      framesFlow_ = !stoppedUntilClosed_;
      if (!framesFlow_) continue;
      EXPECT_TRUE(cameraAcquiring(0)) << "a restarting control returns with the camera started again";
      if (step.restart == Restart::FreeRunning) {
        timeOutFor(0);
        EXPECT_EQ(IMdigGrabWait(0, VT_GRAB_END), 0) << "the request renewed by the restart";
      }
    }
    settle(P::Control);
  }

  // Software-triggered: one single grab, then a continuous grab with hooks,
  // switched back to free run while it runs, then halted.
  void continuousGrab() {
    if (!allocated_) return;
    armIn(P::ContinuousGrab);
    hooks_.attach(0);
    // The first grab takes the frame delivered for the request that the
    // last grab re-armed, even when the stream stopped since.
    const bool hitsSingleGrab = strikesIn(P::ContinuousGrab) && row_.outcome == O::Refused;
    const int32_t expected = framesFlow_ ? 0 : VT_STATUS_TIMEOUT;
    timeOutFor(stoppedUntilClosed_ ? 0 : expected);
    EXPECT_EQ(IMdigGrab(0, buffer_), hitsSingleGrab ? row_.status : stoppedUntilClosed_ ? 0 : expected);
    timeOutFor(expected);
    EXPECT_EQ(IMdigGrab(0, buffer_), expected);
    timeOutFor(VT_STATUS_TIMEOUT);  // the continuous grab's fetches time out soon without frames
    if (strikesIn(P::ContinuousGrab) && row_.outcome == O::GrabThreadRefused) {
      EXPECT_EQ(IMdigGrabContinuous(0, buffer_), row_.status);
      EXPECT_EQ(IMdigHalt(0), 0);
    }
    ASSERT_EQ(IMdigGrabContinuous(0, buffer_), 0);
    if (framesFlow_) {
      EXPECT_TRUE(hooks_.waitFrameEnds(3)) << "triggered frames";
    } else {
      platform::sleepMs(2 * kGrabTimeoutMs);  // fetches time out; the grab goes on
      EXPECT_EQ(IMdigGrabContinuous(0, buffer_), VT_STATUS_BUSY);
    }
    EXPECT_EQ(IMdigControl(0, VT_CTL_TRIGGER_MODE, VT_OFF), 0);
    if (framesFlow_) {
      EXPECT_TRUE(hooks_.waitFrameEnds(hooks_.frameEnds.load() + 3)) << "free-running frames";
    }
    EXPECT_EQ(IMdigHalt(0), 0);
    EXPECT_TRUE(hooks_.grabEnded.wait(kBoundMs));
    EXPECT_EQ(hooks_.grabEnds.load(), 1);
    settle(P::ContinuousGrab);
  }

  void release() {
    if (!allocated_) return;
    armIn(P::Free);
    if (defaults()) {
      IMappFreeDefault(set_.application, set_.system, set_.display, 0, set_.image);
      EXPECT_EQ(gAppContext.load(), nullptr);
    } else {
      IMdigFree(0);
      EXPECT_FALSE(gAppContext.load()->digitizerForTesting(0).inUse);
      EXPECT_EQ(gAppContext.load()->cameraManagerForTesting(), nullptr) << "the last digitizer shuts the transport layer down";
    }
    if (strikesIn(P::Free) && row_.outcome == O::CloseRefused) {
      TsimCall refused{};
      ASSERT_TRUE(findLoggedCall(row_.fault.function, TSIM_ANY_FEATURE, kRefusal, refused));
      refusedHandle_ = refused.handle;
      EXPECT_GT(TsimLiveHandles(-1), 0) << "the stand-in kept the handle";
    } else {
      EXPECT_EQ(TsimLiveHandles(-1), 0);
    }
    settle(P::Free);
  }

  // The documented recovery, then a whole allocation, grab and free.
  // A handle whose close was refused is closed again only afterwards: the
  // next allocation works beside it.
  void nextAllocation() {
    if (row_.outcome == O::TransportUnopened) IMappFreeDefault(0, 0, 0, 0, 0);
    int32_t id = -1;
    ASSERT_EQ(IMdigAlloc(system_, 0, 0, 0, &id), 0);
    timeOutFor(0);
    EXPECT_EQ(IMdigGrab(0, buffer_), 0);
    IMdigFree(0);
    if (refusedHandle_ != 0) {
      EXPECT_EQ(closeAgain(row_.fault.function, refusedHandle_), 0);
    }
    EXPECT_EQ(TsimLiveHandles(-1), 0);
  }

 private:
  bool defaults() const { return row_.allocator == Allocator::Defaults; }
  // The grab time-out for a grab that is to answer `expected`. Setting it
  // calls no transport function.
  static void timeOutFor(int32_t expected) {
    EXPECT_EQ(IMdigControl(0, VT_CTL_GRAB_TIMEOUT, expected == VT_STATUS_TIMEOUT ? kGrabTimeoutMs : kBoundMs), 0);
  }
  bool strikesIn(Phase phase) const { return row_.phase == phase; }
  void armIn(Phase phase) {
    if (strikesIn(phase)) arm(row_.fault);
  }
  // After the phase that armed the fault: waits until it struck (on the
  // acquisition thread it may come a moment later), then disarms.
  void settle(Phase phase) {
    if (!strikesIn(phase)) return;
    EXPECT_TRUE(waitUntil([&] { return hasStruck(row_.fault); })) << "the fault never struck";
    disarmAll();
  }

  const MatrixRow& row_;
  const int32_t system_;
  const int32_t buffer_;
  struct {
    int32_t application = 0, system = 0, display = 0, image = 0;
  } set_;  // what the application defaults allocated
  bool allocated_ = false;
  uint32_t refusedHandle_ = 0;  // the handle whose close the fault refused
  bool framesFlow_ = true;
  bool stoppedUntilClosed_ = false;
  // Outlives the digitizer: a frame end still pending after the halt may
  // run its callback until the digitizer is freed.
  HookRecorder hooks_;
};

using FaultMatrix = StandInTest;

TEST_F(FaultMatrix, EveryFaultOfADigitizersLifeIsSurvived) {
  const int32_t buffer = allocateGrabBuffer(system_, VT_IMAGE_MONO8, kWidth, kHeight);
  const int32_t objectsBefore = IsimLiveObjects(-1);
  const std::vector<MatrixRow> rows = matrixRows();
  const uint32_t start = platform::tickCount();
  for (const MatrixRow& row : rows) {
    SCOPED_TRACE(describe(row));
    useCameras({"Mono8"}, kWidth, kHeight, kFramesPerSecond);
    TsimLogClear();
    IsimLogClear();
    LifeCycleRun run(row, system_, buffer);
    run.allocation();
    run.streaming();
    run.singleGrab();
    run.control();
    run.continuousGrab();
    run.release();
    disarmAll();
    run.nextAllocation();
    EXPECT_EQ(IsimLiveObjects(-1), objectsBefore);
    destroyContext();
  }
  ImgFreeBuffer(buffer);
  std::printf("[ figures  ] %zu faults injected and survived in %u ms\n", rows.size(), platform::tickCount() - start);
}

}  // namespace
}  // namespace vortane::testing
