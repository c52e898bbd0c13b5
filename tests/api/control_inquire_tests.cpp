// Control and inquire types through the exports, against the stand-ins: what
// reaches the camera for each control, what each inquire answers from the
// camera's values and the digitizer's settings, and what is refused.
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "control/setting_table.h"
#include "support/hook_recorder.h"
#include "support/stand_ins.h"

namespace vortane::testing {
namespace {

// Runs tables of cases through IMdigControl and IMdigInquire and compares the status, the logged
// feature writes and the stored settings with each row. The fixtures build on each other:
// ControlInquire allocates the digitizer, RefusedControl adds a snapshot of its settings, and
// GrabbingControl adds a buffer and a frame counter. The log accumulates until it is cleared, so a
// test that looks at one call's traffic clears it just before that call. Two table tests compare
// the case tables with settingRows(), so a setting added there without a case here fails.
constexpr uint32_t kAcquisitionCommand = 0x154;
// The status planted for a failing camera call. The exports are expected to return it unchanged
// rather than turn it into a status of their own.
constexpr int32_t kCameraRefuses = -1005;
// What a result variable holds before the call; an answer never equals it.
constexpr int32_t kUntouched = 0x5A5A5A5A;

// One RegSetData as the camera received it.
struct Write {
  uint32_t feature;
  int32_t kind;
  int32_t dataType;
  uint32_t size;
  std::string bytes;  // the value bytes the camera was given
  // Comparing whole vectors of writes checks every field and the order, which matters for the
  // balance controls with their two writes.
  bool operator==(const Write&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Write.
// The bytes go through PrintToString because they may hold zeros and other unprintable characters.
void PrintTo(const Write& write, std::ostream* out) {
  *out << "feature 0x" << std::hex << write.feature << std::dec << " kind " << write.kind << " type "
       << write.dataType << " size " << write.size << " bytes " << ::testing::PrintToString(write.bytes);
}

// Copies the value as it lies in memory, so the expectation follows the byte order of the machine:
// on a little-endian one, 17 becomes 11 00 00 00 in hexadecimal.
std::string int32Bytes(int32_t value) {
  std::string bytes(sizeof value, '\0');
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

Write integerWrite(uint32_t feature, int32_t value) { return {feature, 0, 6, 4, int32Bytes(value)}; }
// Four bytes like integerWrite, but with data type 5 instead of 6; a trigger mode sent as a plain
// integer would not compare equal.
Write triggerModeWrite(int32_t mode) { return {0x204, 0, 5, 4, int32Bytes(mode)}; }
// The size excludes a terminator: "Line1" is expected as exactly 5 bytes.
Write textWrite(uint32_t feature, const std::string& text) {
  return {feature, 1, 1, static_cast<uint32_t>(text.size()), text};
}
Write commandWrite(uint32_t feature, int32_t argument) { return {feature, 7, 5, 4, int32Bytes(argument)}; }
// The balance selector goes as its whole zero-filled 100-byte buffer.
Write selectorWrite(const std::string& colour) {
  // "Red" takes 3 bytes and the other 97 stay zero. Unlike with textWrite, the size is 100
  // whatever the colour.
  std::string buffer(100, '\0');
  buffer.replace(0, colour.size(), colour);
  return {0x31c, 1, 1, 100, buffer};
}

// A digitizer on a fresh Mono8 camera of 64 x 48, with the call log cleared
// after the allocation.
class ControlInquire : public StandInTest {
 protected:
  void SetUp() override {
    StandInTest::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function, so without this check the
    // allocation below would go on with an unusable system.
    if (HasFatalFailure()) return;
    useCameras({"Mono8"});
    ASSERT_EQ(IMdigAlloc(system_, 0, 0, 0, &id_), 0);
    TsimLogClear();
  }

  // The feature reads and writes logged since the log was cleared, without
  // the acquisition commands the acquisition thread sends when it starts or
  // stops (also, on a slow machine, just after the allocation).
  static std::vector<TsimCall> featureCallLog() {
    std::vector<TsimCall> calls;
    TsimCall call{};
    for (uint32_t i = 0; i < TsimLogCount(); ++i) {
      if (TsimLogEntry(i, &call) != 0 || call.featureId == kAcquisitionCommand) continue;
      // Held as a std::string so that == compares characters and not addresses.
      const std::string function = call.function;
      if (function == "RegGetData" || function == "RegSetData") calls.push_back(call);
    }
    return calls;
  }

  static std::vector<Write> featureWrites() {
    std::vector<Write> writes;
    for (const TsimCall& call : featureCallLog()) {
      if (std::string(call.function) != "RegSetData") continue;
      const auto* value = reinterpret_cast<const char*>(call.value);
      // Built with an explicit length, because the bytes of an integer usually contain zeros, and
      // a string built from the pointer alone would stop at the first one.
      writes.push_back({call.featureId, call.kind, call.dataType, call.size, std::string(value, call.valueLength)});
    }
    return writes;
  }

  // Counts reads as well as writes, so zero means that no feature of the camera was touched in
  // either direction.
  static std::size_t featureCalls() { return featureCallLog().size(); }

  // The answer of an inquire that must succeed.
  int32_t inquire(int32_t type) const {
    // Starting from the sentinel exposes an inquire that succeeds without writing anything, which
    // does happen for integer codes outside their list.
    int32_t value = kUntouched;
    EXPECT_EQ(IMdigInquire(id_, type, &value), 0) << "inquire " << type;
    return value;
  }

  int32_t id_ = -1;
};

// ---- Control ----

struct ControlCase {
  int32_t type;
  double value;
  // Empty for a setting the digitizer keeps to itself; the test then requires that no feature
  // write happened at all.
  std::vector<Write> writes;  // in order
  int32_t readBackType = 0;   // an inquire type that then answers readBack; 0: none
  int32_t readBack = 0;
};

const std::vector<ControlCase>& controlCases() {
  // Values arrive as doubles and are cut to 32-bit integers: 20.9 selects code 20, 2.5 reads back
  // as 2, and 4294967313, which is 2^32 + 17, selects code 17. Rows that set a value and then its
  // opposite rely on this order, since one digitizer goes through the whole list.
  static const std::vector<ControlCase> cases = {
      {VT_CTL_GRAB_MODE, 1, {}, VT_CTL_GRAB_MODE, 1},
      {VT_CTL_GRAB_MODE, 2.5, {}, VT_CTL_GRAB_MODE, 2},
      {VT_CTL_TRIGGER_SOURCE, 17, {textWrite(0x208, "Line1")}},
      {VT_CTL_TRIGGER_SOURCE, 20.9, {textWrite(0x208, "Software")}},
      {VT_CTL_TRIGGER_SOURCE, 21, {textWrite(0x208, "TransferEnd")}},
      {VT_CTL_TRIGGER_SOURCE, 4294967313.0, {textWrite(0x208, "Line1")}},
      {VT_CTL_TRIGGER_MODE, VT_ON, {triggerModeWrite(1)}, VT_CTL_TRIGGER_MODE, VT_ON},
      {VT_CTL_TRIGGER_MODE, VT_OFF, {triggerModeWrite(0)}, VT_CTL_TRIGGER_MODE, VT_OFF},
      {VT_CTL_GRAB_TIMEOUT, 250, {}, VT_CTL_GRAB_TIMEOUT, 250},
      {VT_CTL_MIRROR_X, 4, {}, VT_CTL_MIRROR_X, 4},
      {VT_CTL_MIRROR_X, 1, {}, VT_CTL_MIRROR_X, 1},
      {VT_CTL_MIRROR_Y, 4, {}, VT_CTL_MIRROR_Y, 4},
      {VT_CTL_SHARPEN, 250, {}, VT_CTL_SHARPEN, 250},
      {VT_CTL_SHARPEN, -3, {}, VT_CTL_SHARPEN, -3},
      {VT_CTL_BALANCE_AUTO, 0, {textWrite(0x318, "Off")}},
      {VT_CTL_BALANCE_AUTO, VT_VALUE_BALANCE_ONCE, {textWrite(0x318, "Once")}},
      {VT_CTL_BALANCE_AUTO, VT_VALUE_BALANCE_CONTINUOUS, {textWrite(0x318, "Continuous")}},
      {VT_CTL_SETTING_300, -123456, {integerWrite(0x300, -123456)}},
      {VT_CTL_TRIGGER_CONDITION, 12, {textWrite(0x20c, "RisingEdge")}},
      {VT_CTL_TRIGGER_CONDITION, 13, {textWrite(0x20c, "FallingEdge")}},
      {VT_CTL_TRIGGER_CONDITION, 14, {textWrite(0x20c, "LevelLow")}},
      {VT_CTL_TRIGGER_CONDITION, 15, {textWrite(0x20c, "LevelHigh")}},
      {VT_CTL_SETTING_30C, 77, {integerWrite(0x30c, 77)}},
      {VT_CTL_HALT, 0, {}},
      {VT_CTL_MIN_FRAME_DELAY, 40, {}, VT_CTL_MIN_FRAME_DELAY, 40},
      // Milliseconds are unsigned: -5 is far above the 1000 ms cap.
      {VT_CTL_MIN_FRAME_DELAY, -5, {}, VT_CTL_MIN_FRAME_DELAY, 1000},
      {VT_CTL_IGNORE_FRAME_DELAY, VT_OFF, {}, VT_CTL_IGNORE_FRAME_DELAY, VT_OFF},
      {VT_CTL_IGNORE_FRAME_DELAY, VT_ON, {}, VT_CTL_IGNORE_FRAME_DELAY, VT_ON},
      {VT_CTL_SETTING_110, 110, {integerWrite(0x110, 110)}},
      {VT_CTL_SETTING_114, -114, {integerWrite(0x114, -114)}},
      {VT_CTL_TEST_IMAGE, 0, {textWrite(0x124, "Off")}},
      {VT_CTL_TEST_IMAGE, VT_ON, {textWrite(0x124, "GreyHorizontalRamp")}},
      {VT_CTL_SETTING_210, 210, {integerWrite(0x210, 210)}},
      {VT_CTL_EXPOSURE_MODE, 0, {textWrite(0x254, "Off")}},
      {VT_CTL_EXPOSURE_MODE, VT_VALUE_EXPOSURE_TIMED, {textWrite(0x254, "Timed")}},
      {VT_CTL_EXPOSURE_MODE, VT_VALUE_EXPOSURE_WIDTH, {textWrite(0x254, "ExposureWidth")}},
      {VT_CTL_STROBE_SOURCE, VT_VALUE_STROBE_OUT, {textWrite(0x258, "StrobeOut")}},
      {VT_CTL_STROBE_SOURCE, 20, {textWrite(0x258, "StrobeSoftware")}},
      {VT_CTL_STROBE_POLARITY, 14, {textWrite(0x25c, "LevelLow")}},
      {VT_CTL_STROBE_POLARITY, 15, {textWrite(0x25c, "LevelHigh")}},
      {VT_CTL_SETTING_260, 260, {integerWrite(0x260, 260)}},
      {VT_CTL_SETTING_264, 264, {integerWrite(0x264, 264)}},
      {VT_CTL_RED_BALANCE, 140, {selectorWrite("Red"), integerWrite(0x320, 140)}},
      {VT_CTL_BLUE_BALANCE, -150, {selectorWrite("Blue"), integerWrite(0x320, -150)}},
      {VT_CTL_SETTING_304, 304, {integerWrite(0x304, 304)}},
      {VT_CTL_USER_SET_SELECTOR, VT_VALUE_USER_SET1, {textWrite(0x400, "UserSet1")}},
      {VT_CTL_DEFAULT_USER_SET, 268435456.0, {textWrite(0x40c, "Default")}},
      {VT_CTL_DEFAULT_USER_SET, VT_VALUE_USER_SET1, {textWrite(0x40c, "UserSet1")}},
      {VT_CTL_SETTING_000, 0x7FFFFFFF, {integerWrite(0x000, 0x7FFFFFFF)}},
      {VT_CTL_LEVEL_COMMAND, 14, {commandWrite(0x268, 0)}},
      {VT_CTL_LEVEL_COMMAND, 15, {commandWrite(0x268, 1)}},
      {VT_CTL_USER_SET_COMMAND_404, 0, {commandWrite(0x404, 1)}},
      {VT_CTL_USER_SET_COMMAND_408, -42, {commandWrite(0x408, 1)}},
      {VT_CTL_SETTING_338, 338, {integerWrite(0x338, 338)}},
      {VT_CTL_SETTING_410, 410, {integerWrite(0x410, 410)}},
      {VT_CTL_LINE_SELECTOR, 24, {textWrite(0x418, "Line2")}},
      {VT_CTL_LINE_SELECTOR, 25, {textWrite(0x418, "Line3")}},
      {VT_CTL_LINE_DIRECTION, 2, {textWrite(0x41c, "Input")}},
      {VT_CTL_LINE_DIRECTION, 3, {textWrite(0x41c, "Output")}},
      {VT_CTL_USER_OUTPUT_428, VT_VALUE_OUTPUT_428_0, {textWrite(0x428, "UserOutput0")}},
      {VT_CTL_USER_OUTPUT_428, VT_VALUE_OUTPUT_428_1, {textWrite(0x428, "UserOutput1")}},
      {VT_CTL_USER_OUTPUT_42C, VT_VALUE_OUTPUT_42C_0, {textWrite(0x42c, "UserOutput0")}},
      {VT_CTL_USER_OUTPUT_42C, VT_VALUE_OUTPUT_42C_1, {textWrite(0x42c, "UserOutput1")}},
      {VT_CTL_SETTING_430, 430, {integerWrite(0x430, 430)}},
      {VT_CTL_SETTING_434, 434, {integerWrite(0x434, 434)}},
      {VT_CTL_TRIGGER_PACING, VT_ON, {}, VT_CTL_TRIGGER_PACING, VT_ON},
      {VT_CTL_TRIGGER_PACING, VT_OFF, {}, VT_CTL_TRIGGER_PACING, VT_OFF},
      {VT_CTL_TRIGGER_RATE, 30, {}, VT_CTL_TRIGGER_RATE, 30},
      {VT_CTL_COLOR_INTERPOLATION, VT_VALUE_INTERPOLATION_3X3, {textWrite(0x33c, "Interpolation3x3")}},
      {VT_CTL_COLOR_INTERPOLATION, VT_VALUE_INTERPOLATION_4X4, {textWrite(0x33c, "Interpolation4x4")}},
      {VT_CTL_COLOR_INTERPOLATION, VT_VALUE_INTERPOLATION_5X5, {textWrite(0x33c, "Interpolation5x5")}},
      {VT_CTL_INVERT, VT_ON, {}, VT_CTL_INVERT, VT_ON},
  };
  return cases;
}

TEST(ControlTable, EveryControlTypeHasACase) {
  std::set<int32_t> covered;
  for (const ControlCase& c : controlCases()) covered.insert(c.type);
  for (const SettingRow& row : settingRows()) {
    // Rows that can only be inquired are left to EveryInquireTypeHasACase.
    if (!row.servesControl()) continue;
    EXPECT_TRUE(covered.count(row.code)) << row.code;
  }
}

TEST_F(ControlInquire, EachControlSendsItsWriteOrStoresItsSetting) {
  for (const ControlCase& c : controlCases()) {
    SCOPED_TRACE(::testing::Message() << "control " << c.type << " with " << c.value);
    // Without this, the writes of the earlier cases would be compared with this one's.
    TsimLogClear();
    EXPECT_EQ(IMdigControl(id_, c.type, c.value), 0);
    // Only writes are compared, so a control may read from the camera without failing here.
    EXPECT_EQ(featureWrites(), c.writes);
    if (c.readBackType != 0) {
      EXPECT_EQ(inquire(c.readBackType), c.readBack);
    }
  }
}

// Everything a control may change, read around a refused control.
struct Settings {
  int32_t grabMode, triggerMode, triggerSourceCode, sharpenStrength, invertMode, softwareTriggerRate;
  bool softwareTriggerPacing;
  int32_t mirrorX, mirrorY, grabTimeout, minFrameDelay, ignoreFrameDelay;
  bool operator==(const Settings&) const = default;
};

class RefusedControl : public ControlInquire {
 protected:
  Settings settings() const {
    // The trigger source code is taken from the slot because an inquire would answer from the
    // camera's text instead and miss a change in the stored code. The last three settings go
    // through the export.
    const DigitizerSlot& slot = digitizer(id_);
    return {slot.grabMode.load(), slot.triggerMode.load(), slot.triggerSourceCode.load(),
            slot.sharpenStrength.load(), slot.invertMode.load(), slot.softwareTriggerRate.load(),
            slot.softwareTriggerPacing.load(), slot.mirrorX.load(), slot.mirrorY.load(),
            inquire(VT_CTL_GRAB_TIMEOUT), inquire(VT_CTL_MIN_FRAME_DELAY), inquire(VT_CTL_IGNORE_FRAME_DELAY)};
  }

  void expectRefused(int32_t type, double value) {
    SCOPED_TRACE(::testing::Message() << "control " << type << " with " << value);
    // Taken before the log is cleared, and taken again only after the calls have been counted, so
    // that the inquires inside settings() can never be mistaken for traffic of the refused
    // control.
    const Settings before = settings();
    TsimLogClear();
    EXPECT_EQ(IMdigControl(id_, type, value), VT_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(featureCalls(), 0u);
    EXPECT_TRUE(settings() == before);
  }
};

TEST_F(RefusedControl, ValuesOutsideARowChangeNothing) {
  // Many values are near misses. For the trigger condition, 11 and 16 lie just outside the codes
  // 12 to 15. For the trigger mode, 1 and 0 are what the camera receives, while callers have to
  // pass VT_ON or VT_OFF. The user output rows swap the codes of two neighbouring controls.
  const struct {
    int32_t type;
    double value;
  } cases[] = {
      {VT_CTL_GRAB_MODE, 0},
      {VT_CTL_GRAB_MODE, 3},
      {VT_CTL_TRIGGER_SOURCE, 18},
      {VT_CTL_TRIGGER_SOURCE, 2},  // an enumeration index is not a code
      {VT_CTL_TRIGGER_MODE, 1},
      {VT_CTL_TRIGGER_MODE, 0},
      {VT_CTL_BALANCE_AUTO, 1},
      {VT_CTL_TRIGGER_CONDITION, 11},
      {VT_CTL_TRIGGER_CONDITION, 16},
      {VT_CTL_IGNORE_FRAME_DELAY, 1},
      {VT_CTL_TEST_IMAGE, VT_OFF},
      {VT_CTL_TEST_IMAGE, 1},
      {VT_CTL_EXPOSURE_MODE, 1},
      {VT_CTL_STROBE_SOURCE, 0},
      {VT_CTL_STROBE_POLARITY, 13},
      {VT_CTL_USER_SET_SELECTOR, 1},
      {VT_CTL_DEFAULT_USER_SET, 0},
      {VT_CTL_LEVEL_COMMAND, 0},
      {VT_CTL_LEVEL_COMMAND, 16},
      {VT_CTL_LINE_SELECTOR, 23},
      {VT_CTL_LINE_DIRECTION, 1},
      {VT_CTL_USER_OUTPUT_428, VT_VALUE_OUTPUT_42C_0},
      {VT_CTL_USER_OUTPUT_42C, VT_VALUE_OUTPUT_428_1},
      {VT_CTL_TRIGGER_PACING, 1},
      {VT_CTL_TRIGGER_PACING, 0},
      {VT_CTL_COLOR_INTERPOLATION, VT_VALUE_OUTPUT_42C_1},
  };
  for (const auto& c : cases) expectRefused(c.type, c.value);
}

TEST_F(RefusedControl, TypesThatAreNotControlsChangeNothing) {
  const int32_t types[] = {
      // inquire only
      VT_INQ_IMAGE_KIND, VT_INQ_WIDTH, VT_INQ_HEIGHT, VT_INQ_FLAG_11C, VT_INQ_SETTING_128, VT_INQ_TEXT_004,
      VT_INQ_MODEL_NAME, VT_INQ_TEXT_0C4, VT_INQ_TEXT_084, VT_INQ_TEXT_0A4, VT_INQ_READING_420, VT_INQ_READING_424,
      // unknown
      0, -1, 4015, 4017, 6642, 6644, 1000000, 1000029, 1000039, 1000053, INT32_MAX, INT32_MIN};
  // The mirror controls accept 4, so it is not a value that is refused everywhere; here the type
  // alone decides.
  for (int32_t type : types) expectRefused(type, 4);
}

TEST_F(ControlInquire, DigitizerCheckComesBeforeTheType) {
  // Numbers 64 and -1 are outside the range and give an argument error; number 1 is in range but
  // not allocated, which is a state error. That state error also wins over an unknown type and
  // over a value the row would refuse.
  EXPECT_EQ(IMdigControl(64, VT_CTL_GRAB_MODE, 1), VT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(IMdigControl(-1, VT_CTL_GRAB_MODE, 1), VT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(IMdigControl(1, VT_CTL_GRAB_MODE, 1), VT_STATUS_WRONG_STATE);
  EXPECT_EQ(IMdigControl(1, 4017, 1), VT_STATUS_WRONG_STATE);
  EXPECT_EQ(IMdigControl(1, VT_CTL_GRAB_MODE, 3), VT_STATUS_WRONG_STATE);
}

TEST_F(ControlInquire, TriggerSourceStoresTheCodeItWasGiven) {
  const struct {
    double value;
    int32_t stored;
  } cases[] = {{17, 17}, {21, 21}, {20.9, 20}, {4294967313.0, 17}};
  for (const auto& c : cases) {
    EXPECT_EQ(IMdigControl(id_, VT_CTL_TRIGGER_SOURCE, c.value), 0) << c.value;
    // Read from the slot, since an inquire would translate the camera's text back into a code and
    // could not show what was stored.
    EXPECT_EQ(digitizer(id_).triggerSourceCode.load(), c.stored) << c.value;
  }
}

TEST_F(ControlInquire, TriggerSourceAndModeAreStoredWhenTheCameraRefusesTheWrite) {
  // The code is kept in the digitizer although the write fails, so the two disagree afterwards:
  // the slot says 21 while the camera still has its software source.
  TsimFailCall("RegSetData", 0x208, 1, kCameraRefuses);
  EXPECT_EQ(IMdigControl(id_, VT_CTL_TRIGGER_SOURCE, 21), kCameraRefuses);
  EXPECT_EQ(digitizer(id_).triggerSourceCode.load(), 21);
  // The camera still holds its own source.
  EXPECT_EQ(inquire(VT_CTL_TRIGGER_SOURCE), VT_VALUE_TRIGGER_SOFTWARE);

  TsimFailCall("RegSetData", 0x204, 1, kCameraRefuses);
  EXPECT_EQ(IMdigControl(id_, VT_CTL_TRIGGER_MODE, VT_ON), kCameraRefuses);
  // The mode is answered from the digitizer, so the caller sees VT_ON even though the camera
  // refused it.
  EXPECT_EQ(inquire(VT_CTL_TRIGGER_MODE), VT_ON);
}

// The two balance rows fail at different steps: red at the selector 0x31c, blue at the value 0x320
// after its selector has gone through. Either refusal has to reach the caller.
TEST_F(ControlInquire, FeatureWritesReturnTheCamerasRefusal) {
  const struct {
    int32_t type;
    double value;
    uint32_t feature;
  } cases[] = {{VT_CTL_SETTING_300, 5, 0x300},
               {VT_CTL_EXPOSURE_MODE, VT_VALUE_EXPOSURE_TIMED, 0x254},
               {VT_CTL_TRIGGER_CONDITION, 12, 0x20c},
               {VT_CTL_LEVEL_COMMAND, 15, 0x268},
               {VT_CTL_RED_BALANCE, 5, 0x31c},
               {VT_CTL_BLUE_BALANCE, 5, 0x320}};
  for (const auto& c : cases) {
    TsimFailCall("RegSetData", c.feature, 1, kCameraRefuses);
    EXPECT_EQ(IMdigControl(id_, c.type, c.value), kCameraRefuses) << c.type;
  }
}

// ---- Controls that restart the acquisition or halt a running grab ----

// A digitizer whose frame-end hook counts frames; the counter outlives the
// digitizer, which the fixture's teardown frees.
class GrabbingControl : public ControlInquire {
 protected:
  void SetUp() override {
    ControlInquire::SetUp();
    if (HasFatalFailure()) return;
    // Same size and depth as the Mono8 camera's frames.
    ImgAllocBuffer2d(system_, 64, 48, 8, imaging_abi::kAttributeImage, &buffer_);
    ASSERT_NE(buffer_, 0);
    ASSERT_EQ(IMdigHookFunction(id_, VT_HOOK_FRAME_END, recordHook, &counter_), 0);
  }
  void TearDown() override {
    // The context goes first, so that no grab still uses the buffer when it is freed and no hook
    // still reaches the counter.
    destroyContext();
    ImgFreeBuffer(buffer_);
    ControlInquire::TearDown();
  }

  int32_t buffer_ = 0;
  HookRecorder counter_;
};

TEST_F(GrabbingControl, RestartingControlsKeepAContinuousGrabGoing) {
  ASSERT_EQ(IMdigGrabContinuous(id_, buffer_), 0);
  // Waiting for a frame makes sure that the controls below meet a grab that is really running.
  ASSERT_TRUE(counter_.waitFrameEnds(1));
  const struct {
    int32_t type;
    double value;
  } restarts[] = {{VT_CTL_TRIGGER_SOURCE, 17}, {VT_CTL_TRIGGER_CONDITION, 12}, {VT_CTL_TRIGGER_MODE, VT_OFF}};
  for (const auto& c : restarts) {
    // Cleared after the grab has begun, so that its own start of the acquisition is not counted
    // with the restart.
    TsimLogClear();
    EXPECT_EQ(IMdigControl(id_, c.type, c.value), 0) << c.type;
    // The grab goes on: its outstanding request was issued anew after the
    // acquisition thread was stopped and started again around the write.
    EXPECT_TRUE(counter_.waitFrameEnds(counter_.frameEnds.load() + 2)) << c.type;
    // Exactly one start: none would mean the write went out without a restart, two that the thread
    // was cycled more than needed.
    EXPECT_EQ(countCalls("DSStartAcquisition"), 1) << c.type;
  }
}

TEST_F(GrabbingControl, HaltControlEndsTheGrab) {
  ASSERT_EQ(IMdigGrabContinuous(id_, buffer_), 0);
  ASSERT_TRUE(counter_.waitFrameEnds(1));
  EXPECT_EQ(IMdigControl(id_, VT_CTL_HALT, 0), 0);
  // A new grab may start: the first one has ended.
  EXPECT_EQ(IMdigGrabContinuous(id_, buffer_), 0);
  EXPECT_EQ(IMdigHalt(id_), 0);
}

// ---- Inquire ----

struct Answer {
  int32_t type;
  int32_t expected;
};

// These are the defaults a caller sees before any control, so changing a default means changing
// its row. The minimum frame delay has no row here; EveryInquireTypeHasACase accepts it through
// its read-back in controlCases().
const Answer kAnswersAfterAllocation[] = {
    {VT_INQ_IMAGE_KIND, VT_IMAGE_MONO8},
    {VT_INQ_WIDTH, 64},
    {VT_INQ_HEIGHT, 48},
    {VT_CTL_GRAB_MODE, 2},
    {VT_CTL_TRIGGER_SOURCE, VT_VALUE_TRIGGER_SOFTWARE},
    {VT_CTL_TRIGGER_MODE, VT_OFF},
    {VT_CTL_GRAB_TIMEOUT, 5000},
    {VT_CTL_MIRROR_X, VT_DEFAULT},
    {VT_CTL_MIRROR_Y, VT_DEFAULT},
    {VT_CTL_SHARPEN, 0},
    {VT_CTL_IGNORE_FRAME_DELAY, VT_ON},
    {VT_CTL_TRIGGER_PACING, VT_OFF},
    {VT_CTL_TRIGGER_RATE, 0},
    {VT_CTL_INVERT, VT_OFF},
};

TEST_F(ControlInquire, AnswersRightAfterAllocation) {
  for (const Answer& c : kAnswersAfterAllocation) EXPECT_EQ(inquire(c.type), c.expected) << c.type;
}

TEST_F(ControlInquire, TriggerModeIsAnsweredFromTheDigitizerNotTheCamera) {
  // Changes the camera behind the digitizer's back: an answer taken from the camera would now be
  // VT_ON.
  TsimSetInteger(0, 0x204, 1);
  TsimLogClear();
  EXPECT_EQ(inquire(VT_CTL_TRIGGER_MODE), VT_OFF);
  EXPECT_EQ(featureCalls(), 0u);
}

struct IntegerCase {
  int32_t type;
  uint32_t feature;
};

// Integer features the camera's value is answered from as it is.
const IntegerCase kIntegerCases[] = {
    {VT_CTL_SETTING_300, 0x300}, {VT_CTL_SETTING_30C, 0x30c}, {VT_CTL_SETTING_110, 0x110},
    {VT_CTL_SETTING_114, 0x114}, {VT_CTL_SETTING_210, 0x210}, {VT_CTL_SETTING_260, 0x260},
    {VT_CTL_SETTING_264, 0x264}, {VT_CTL_SETTING_304, 0x304}, {VT_CTL_SETTING_000, 0x000},
    {VT_CTL_SETTING_338, 0x338}, {VT_CTL_SETTING_410, 0x410}, {VT_INQ_READING_420, 0x420},
    {VT_INQ_READING_424, 0x424}, {VT_CTL_SETTING_430, 0x430}, {VT_CTL_SETTING_434, 0x434},
    {VT_INQ_WIDTH, 0x108},       {VT_INQ_HEIGHT, 0x10c},
};

TEST_F(ControlInquire, IntegerFeaturesAreAnsweredAsTheCameraHoldsThem) {
  // Each case gets a value of its own, -70013, then -70026 and so on, so an answer read from the
  // wrong feature shows. The values are negative and do not fit in 16 bits, which also exposes a
  // lost sign or a truncation.
  int32_t planted = -70000;
  for (const IntegerCase& c : kIntegerCases) {
    if (c.feature == 0x108 || c.feature == 0x10c) continue;  // the stream's size; read after allocation
    planted -= 13;
    ASSERT_EQ(TsimSetInteger(0, c.feature, planted), 0) << c.type;
    EXPECT_EQ(inquire(c.type), planted) << c.type;
  }
  // Width and height take part in this loop: a refused read must fail them too, which shows that
  // they are asked from the camera and not from a stored size.
  for (const IntegerCase& c : kIntegerCases) {
    TsimFailCall("RegGetData", c.feature, 1, kCameraRefuses);
    int32_t value = kUntouched;
    // Only the status is checked; what the result holds after a failed read is left open here,
    // unlike for the translated types.
    EXPECT_EQ(IMdigInquire(id_, c.type, &value), kCameraRefuses) << c.type;
  }
}

struct EnumCase {
  int32_t type;
  uint32_t feature;
  std::vector<std::pair<std::string, int32_t>> answers;  // camera text, code answered
};

// Many codes are spelled as numbers where controlCases() uses the named constants, so a constant
// whose value changes is noticed here. Each list must have at least one entry, since the test of
// unknown texts builds on the first.
const std::vector<EnumCase>& enumCases() {
  static const std::vector<EnumCase> cases = {
      {VT_CTL_TRIGGER_SOURCE, 0x208, {{"Line1", 17}, {"TransferEnd", 21}, {"Software", 20}}},
      {VT_CTL_BALANCE_AUTO, 0x318, {{"Off", 0}, {"Once", 2000009}, {"Continuous", 2000010}}},
      {VT_CTL_TRIGGER_CONDITION,
       0x20c,
       {{"LevelLow", 14}, {"LevelHigh", 15}, {"RisingEdge", 12}, {"FallingEdge", 13}}},
      {VT_CTL_TEST_IMAGE, 0x124, {{"Off", 0}, {"GreyHorizontalRamp", VT_ON}}},
      {VT_CTL_EXPOSURE_MODE, 0x254, {{"Off", 0}, {"Timed", 2000005}, {"ExposureWidth", 2000006}}},
      {VT_CTL_STROBE_SOURCE, 0x258, {{"StrobeOut", 2000007}, {"StrobeSoftware", 20}}},
      {VT_CTL_STROBE_POLARITY, 0x25c, {{"LevelLow", 14}, {"LevelHigh", 15}}},
      {VT_CTL_USER_SET_SELECTOR, 0x400, {{"UserSet1", 2000008}}},
      {VT_CTL_DEFAULT_USER_SET, 0x40c, {{"Default", VT_DEFAULT}, {"UserSet1", 2000008}}},
      {VT_CTL_LINE_SELECTOR, 0x418, {{"Line2", 24}, {"Line3", 25}}},
      {VT_CTL_LINE_DIRECTION, 0x41c, {{"Input", 2}, {"Output", 3}}},
      {VT_CTL_USER_OUTPUT_428, 0x428, {{"UserOutput0", 2000015}, {"UserOutput1", 2000016}}},
      {VT_CTL_USER_OUTPUT_42C, 0x42c, {{"UserOutput0", 2000017}, {"UserOutput1", 2000018}}},
      {VT_CTL_COLOR_INTERPOLATION,
       0x33c,
       {{"Interpolation3x3", 2000019}, {"Interpolation4x4", 2000020}, {"Interpolation5x5", 2000021}}},
  };
  return cases;
}

void plantText(uint32_t feature, const std::string& text) {
  // A failed ASSERT leaves only this helper, and the calling test carries on. The length is passed
  // explicitly, so a planted text may contain zero bytes.
  ASSERT_EQ(TsimSetText(0, feature, text.data(), static_cast<uint32_t>(text.size())), 0);
}

TEST_F(ControlInquire, EnumeratedFeaturesAreAnsweredWithTheirCodes) {
  for (const EnumCase& c : enumCases()) {
    for (const auto& [text, code] : c.answers) {
      plantText(c.feature, text);
      EXPECT_EQ(inquire(c.type), code) << c.type << " " << text;
    }
  }
}

TEST_F(ControlInquire, AnUnknownCameraTextIsRefusedAndNothingIsWritten) {
  for (const EnumCase& c : enumCases()) {
    // One trailing space, as in "Line1 ", is enough to make the text unknown: the match has to
    // cover the whole text and not just its beginning.
    plantText(c.feature, c.answers.front().first + " ");
    int32_t value = kUntouched;
    EXPECT_EQ(IMdigInquire(id_, c.type, &value), VT_STATUS_UNSUPPORTED) << c.type;
    EXPECT_EQ(value, kUntouched) << c.type;

    // The camera still holds the unknown text, but the failed read is reported first, so the
    // answer is the camera's status and not VT_STATUS_UNSUPPORTED.
    TsimFailCall("RegGetData", c.feature, 1, kCameraRefuses);
    EXPECT_EQ(IMdigInquire(id_, c.type, &value), kCameraRefuses) << c.type;
    EXPECT_EQ(value, kUntouched) << c.type;
  }
}

struct CodedIntegerCase {
  int32_t type;
  uint32_t feature;
  int32_t planted;
  int32_t answer;  // kUntouched: nothing written
};

// For 0x11c any nonzero value counts as on, as -7 shows. For 0x128 the values 0 to 3 map to
// 2000011 to 2000014, and 5 and -1 have no code.
const CodedIntegerCase kCodedIntegerCases[] = {
    {VT_INQ_FLAG_11C, 0x11c, 0, VT_OFF},
    {VT_INQ_FLAG_11C, 0x11c, 1, VT_ON},
    {VT_INQ_FLAG_11C, 0x11c, -7, VT_ON},
    {VT_INQ_SETTING_128, 0x128, 0, 2000011},
    {VT_INQ_SETTING_128, 0x128, 1, 2000012},
    {VT_INQ_SETTING_128, 0x128, 2, 2000013},
    {VT_INQ_SETTING_128, 0x128, 3, 2000014},
    {VT_INQ_SETTING_128, 0x128, 5, kUntouched},
    {VT_INQ_SETTING_128, 0x128, -1, kUntouched},
};

TEST_F(ControlInquire, IntegerFeaturesWithCodesWriteOnlyTheValuesTheyList) {
  for (const CodedIntegerCase& c : kCodedIntegerCases) {
    ASSERT_EQ(TsimSetInteger(0, c.feature, c.planted), 0);
    int32_t value = kUntouched;
    // A value without a code still succeeds and leaves the result alone, whereas an unknown text
    // is refused. A caller can notice this only by setting the result beforehand.
    EXPECT_EQ(IMdigInquire(id_, c.type, &value), 0) << c.type << " " << c.planted;
    EXPECT_EQ(value, c.answer) << c.type << " " << c.planted;
  }
  for (const CodedIntegerCase& c : kCodedIntegerCases) {
    TsimFailCall("RegGetData", c.feature, 1, kCameraRefuses);
    int32_t value = kUntouched;
    EXPECT_EQ(IMdigInquire(id_, c.type, &value), kCameraRefuses) << c.type;
    EXPECT_EQ(value, kUntouched) << c.type;
  }
}

TEST_F(ControlInquire, BalanceIsAnsweredForTheColourAsked) {
  ASSERT_EQ(IMdigControl(id_, VT_CTL_RED_BALANCE, 11), 0);
  ASSERT_EQ(IMdigControl(id_, VT_CTL_BLUE_BALANCE, 22), 0);
  EXPECT_EQ(inquire(VT_CTL_RED_BALANCE), 11);
  EXPECT_EQ(inquire(VT_CTL_BLUE_BALANCE), 22);
  // Red is asked again after blue because both colours share the value feature 0x320: without a
  // new selector write, this would answer 22.
  EXPECT_EQ(inquire(VT_CTL_RED_BALANCE), 11);

  // An inquire of a balance writes the selector before it reads, so a refused write is enough to
  // make it fail.
  TsimFailCall("RegSetData", 0x31c, 1, kCameraRefuses);
  int32_t value = kUntouched;
  EXPECT_EQ(IMdigInquire(id_, VT_CTL_BLUE_BALANCE, &value), kCameraRefuses);
}

// ---- Text answers ----

struct TextCase {
  int32_t type;
  uint32_t feature;
};
const TextCase kTextCases[] = {{VT_INQ_TEXT_004, 0x004},
                               {VT_INQ_MODEL_NAME, 0x024},
                               {VT_INQ_TEXT_0C4, 0x0c4},
                               {VT_INQ_TEXT_084, 0x084},
                               {VT_INQ_TEXT_0A4, 0x0a4}};

// A caller's text memory larger than the answer, filled with sentinels.
struct TextResult {
  static constexpr char kSentinel = '\x5A';
  // The longest answer is 99 bytes and a terminator, which leaves 200 sentinels behind it to catch
  // an overrun.
  char bytes[300];
  TextResult() { std::memset(bytes, kSentinel, sizeof bytes); }
  // True when exactly `text` and a terminator were written, nothing after.
  bool holdsExactly(const std::string& text) const {
    // `text` must be shorter than the 300 bytes, or the comparison and the terminator check would
    // read past the array.
    if (std::memcmp(bytes, text.data(), text.size()) != 0 || bytes[text.size()] != '\0') return false;
    return std::all_of(bytes + text.size() + 1, std::end(bytes), [](char b) { return b == kSentinel; });
  }
  bool untouched() const {
    return std::all_of(std::begin(bytes), std::end(bytes), [](char b) { return b == kSentinel; });
  }
};

TEST_F(ControlInquire, TextsAreCopiedWithTheirTerminatorAndNothingMore) {
  for (const TextCase& c : kTextCases) {
    // The type is part of the text, so an answer taken from another text feature does not match.
    const std::string text = "text of " + std::to_string(c.type);
    plantText(c.feature, text);
    TextResult result;
    EXPECT_EQ(IMdigInquire(id_, c.type, result.bytes), 0) << c.type;
    EXPECT_TRUE(result.holdsExactly(text)) << c.type;
  }
}

TEST_F(ControlInquire, TextsAreCutTo99BytesAtMost) {
  // The text with an embedded zero needs its explicit length of 5; built from the literal alone it
  // would already end after "AB", and the cut would not be tested.
  const struct {
    std::string planted;
    std::string answer;
  } cases[] = {
      {std::string(99, 'M'), std::string(99, 'M')},    // fills exactly 100 bytes
      {std::string(100, 'N'), std::string(99, 'N')},   // the read fills the buffer, no terminator
      {std::string(1000, 'L'), std::string(99, 'L')},
      {std::string("AB\0CD", 5), "AB"},                // up to the first zero byte
      {"", ""},
  };
  for (const auto& c : cases) {
    plantText(0x024, c.planted);
    TextResult result;
    EXPECT_EQ(IMdigInquire(id_, VT_INQ_MODEL_NAME, result.bytes), 0) << c.planted.size();
    EXPECT_TRUE(result.holdsExactly(c.answer)) << c.planted.size();
  }
}

TEST_F(ControlInquire, AFailedTextReadWritesNothing) {
  for (const TextCase& c : kTextCases) {
    TsimFailCall("RegGetData", c.feature, 1, kCameraRefuses);
    // A fresh result for each case, so that an earlier write cannot be taken for one of this read.
    TextResult result;
    EXPECT_EQ(IMdigInquire(id_, c.type, result.bytes), kCameraRefuses) << c.type;
    EXPECT_TRUE(result.untouched()) << c.type;
  }
}

// ---- Refused inquires ----

TEST_F(ControlInquire, ANullResultIsRefusedBeforeAnyCameraCall) {
  for (const SettingRow& row : settingRows()) {
    if (!row.servesInquire()) continue;
    EXPECT_EQ(IMdigInquire(id_, row.code, nullptr), VT_STATUS_INVALID_ARGUMENT) << row.code;
  }
  EXPECT_EQ(IMdigInquire(id_, 4017, nullptr), VT_STATUS_INVALID_ARGUMENT);
  // The log was last cleared in SetUp, so this covers all the inquires above together.
  EXPECT_EQ(featureCalls(), 0u);
  // The digitizer check comes first.
  EXPECT_EQ(IMdigInquire(1, VT_INQ_WIDTH, nullptr), VT_STATUS_WRONG_STATE);
  EXPECT_EQ(IMdigInquire(64, VT_INQ_WIDTH, nullptr), VT_STATUS_INVALID_ARGUMENT);
}

TEST_F(ControlInquire, TypesThatAreNotInquiresWriteNothing) {
  const int32_t types[] = {
      // control only
      VT_CTL_HALT, VT_CTL_LEVEL_COMMAND, VT_CTL_USER_SET_COMMAND_404, VT_CTL_USER_SET_COMMAND_408,
      // unknown
      0, -1, 1017, 4015, 4017, 6642, 6644, 1000000, 1000029, 1000039, 1000053, INT32_MAX, INT32_MIN};
  for (int32_t type : types) {
    // Text memory is passed instead of an integer, so that a type wrongly treated as a text would
    // write into the sentinels and not over the stack.
    TextResult result;
    EXPECT_EQ(IMdigInquire(id_, type, result.bytes), VT_STATUS_INVALID_ARGUMENT) << type;
    EXPECT_TRUE(result.untouched()) << type;
  }
  EXPECT_EQ(featureCalls(), 0u);
}

TEST_F(ControlInquire, ResultsMayBeUnaligned) {
  // A value that differs from the default, so the answer must come from this control.
  ASSERT_EQ(IMdigControl(id_, VT_CTL_MIRROR_Y, -77), 0);
  const struct {
    int32_t type;
    int32_t expected;
  } cases[] = {{VT_INQ_WIDTH, 64},                                  // read by the camera into the caller's memory
               {VT_CTL_MIRROR_Y, -77},                               // a digitizer setting
               {VT_CTL_TRIGGER_SOURCE, VT_VALUE_TRIGGER_SOFTWARE}};  // translated
  for (const auto& c : cases) {
    // The array is aligned for an int32_t, which makes the address one byte further misaligned for
    // certain; the four bytes from there still fit in the eight.
    alignas(int32_t) unsigned char memory[2 * sizeof(int32_t)] = {};
    EXPECT_EQ(IMdigInquire(id_, c.type, memory + 1), 0) << c.type;
    int32_t value = 0;
    // Copied out bytewise, because reading an int32_t through a misaligned pointer is undefined
    // behaviour.
    std::memcpy(&value, memory + 1, sizeof value);
    EXPECT_EQ(value, c.expected) << c.type;
  }
}

TEST(InquireTable, EveryInquireTypeHasACase) {
  // The balance has a test of its own.
  std::set<int32_t> covered = {VT_CTL_RED_BALANCE, VT_CTL_BLUE_BALANCE};
  for (const ControlCase& c : controlCases()) {
    // A control case covers an inquire only if it reads its value back; sending the write alone
    // does not count.
    if (c.readBackType != 0) covered.insert(c.readBackType);
  }
  for (const Answer& c : kAnswersAfterAllocation) covered.insert(c.type);
  for (const IntegerCase& c : kIntegerCases) covered.insert(c.type);
  for (const CodedIntegerCase& c : kCodedIntegerCases) covered.insert(c.type);
  for (const EnumCase& c : enumCases()) covered.insert(c.type);
  for (const TextCase& c : kTextCases) covered.insert(c.type);
  // The check runs one way: a row without a case fails, but a case whose type is in no row goes
  // unnoticed here.
  for (const SettingRow& row : settingRows()) {
    if (!row.servesInquire()) continue;
    EXPECT_TRUE(covered.count(row.code)) << row.code;
  }
}

}  // namespace
}  // namespace vortane::testing
