// The typed feature accessors: what reaches the camera for each family
// (kinds, data-type codes, sizes, value bytes), how texts read back map to
// indices and codes, and the gate that refuses bad slots and features
// before any transport call.
#include <functional>
#include <string>
#include <vector>

#include "camera_fixture.h"
#include "features/feature_table.h"

namespace vortane::testing {
namespace {

// Gives every test an open camera in slot 0 that is already streaming, together with an empty call
// log, so that whatever is logged later comes from the test's own accessor calls or from the
// running stream.
class FeatureAccessorTest : public CameraTest {
 protected:
  void SetUp() override {
    CameraTest::SetUp();
    ASSERT_EQ(openCamera(), 0);
    // The stream starts on another thread after `openCamera` has returned. Clearing the log
    // without waiting could let late start-up calls fall into a test's count.
    ASSERT_TRUE(eventually(streamStarted));
    TsimLogClear();
  }
};

using Call = std::function<int32_t(CameraManager&)>;

// Builds the four bytes lowest first, whatever the host's own byte order: 0x01020304 becomes 04 03
// 02 01. The value is made unsigned before it is shifted, so negative values give their two's
// complement bytes.
std::string le32(int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  const char bytes[4] = {static_cast<char>(bits), static_cast<char>(bits >> 8), static_cast<char>(bits >> 16),
                         static_cast<char>(bits >> 24)};
  return std::string(bytes, 4);
}

TEST_F(FeatureAccessorTest, CallsReachTheCameraEncodedByFamily) {
  struct Case {
    const char* what;
    Call call;
    const char* function;
    uint32_t feature;
    // The rows show three kinds: 0 for integers, 1 for texts including enumerations, and 7 for
    // commands.
    int32_t kind;
    // Does not follow from the kind: a general integer write carries 6 but the trigger mode
    // carries 5, as commands do, and texts carry 1.
    int32_t dataType;  // -1: none passed
    // For a write, the number of bytes sent; for a read, the room offered to the camera. An
    // enumeration read offers 32 bytes, while a text read passes on the caller's own size, 10 in
    // the last row.
    uint32_t size;
    std::string bytes;  // RegSetData only
  };
  // Four letters and 96 zero bytes make the fixed 100 bytes sent for the balance selector. Other
  // texts go out at their bare length, such as 5 for "Mono8".
  const std::string blueSelector = std::string("Blue") + std::string(96, '\0');
  // An index without a text is not refused: exposure mode 5 and user set 0 both send an empty text
  // of size 0 and succeed. `setBalance` has two rows because one call makes two writes, the
  // selector and then the value, and each row looks at one of them.
  const Case cases[] = {
      {"integer write", [](CameraManager& m) { return m.setIntegerFeature(0, FeatureId::Setting110, 0x01020304); },
       "RegSetData", 0x110, 0, 6, 4, le32(0x01020304)},
      {"trigger mode", [](CameraManager& m) { return m.setTriggerMode(0, 1); }, "RegSetData", 0x204, 0, 5, 4, le32(1)},
      {"enumeration", [](CameraManager& m) { return m.setEnumFeature(0, FeatureId::TestImage, 1); }, "RegSetData",
       0x124, 1, 1, 18, "GreyHorizontalRamp"},
      {"unknown index", [](CameraManager& m) { return m.setEnumFeature(0, FeatureId::ExposureMode, 5); }, "RegSetData",
       0x254, 1, 1, 0, ""},
      {"user set 1", [](CameraManager& m) { return m.setEnumFeature(0, FeatureId::UserSetSelector, 1); }, "RegSetData",
       0x400, 1, 1, 8, "UserSet1"},
      {"user set 0", [](CameraManager& m) { return m.setEnumFeature(0, FeatureId::UserSetSelector, 0); }, "RegSetData",
       0x400, 1, 1, 0, ""},
      {"trigger source", [](CameraManager& m) { return m.setTriggerSource(0, 2); }, "RegSetData", 0x208, 1, 1, 8,
       "Software"},
      {"pixel format", [](CameraManager& m) { return m.setPixelFormat(0, "Mono8"); }, "RegSetData", 0x120, 1, 1, 5,
       "Mono8"},
      {"balance selector", [](CameraManager& m) { return m.setBalance(0, BalanceColor::Blue, 7); }, "RegSetData", 0x31c,
       1, 1, 100, blueSelector},
      {"balance value", [](CameraManager& m) { return m.setBalance(0, BalanceColor::Blue, 7); }, "RegSetData", 0x320, 0,
       6, 4, le32(7)},
      {"software trigger", [](CameraManager& m) { return m.executeSoftwareTrigger(0); }, "RegSetData", 0x164, 7, 5, 4,
       le32(1)},
      {"level low", [](CameraManager& m) { return m.executeCommand(0, FeatureId::LevelCommand, 0); }, "RegSetData",
       0x268, 7, 5, 4, le32(0)},
      {"integer read",
       [](CameraManager& m) {
         // The value read is thrown away, since only the logged call counts here; a local variable
         // keeps the lambda free of captures.
         int32_t value = 0;
         return m.getIntegerFeature(0, FeatureId::Width, value);
       },
       "RegGetData", 0x108, 0, -1, 4, ""},
      {"enumeration read",
       [](CameraManager& m) {
         int32_t index = 0;
         return m.getTriggerCondition(0, index);
       },
       "RegGetData", 0x20c, 1, -1, 32, ""},
      {"text read, caller's size",
       [](CameraManager& m) {
         char text[10];
         uint32_t size = sizeof text;
         return m.getTextFeature(0, FeatureId::Text0A4, text, &size);
       },
       "RegGetData", 0x0a4, 1, -1, 10, ""},
  };
  for (const Case& c : cases) {
    TsimLogClear();
    EXPECT_GE(c.call(manager), 0) << c.what;
    // Filtering by feature as well as by function leaves out the other calls an accessor may make,
    // such as the second write of `setBalance`, so exactly one call has to remain.
    const std::vector<TsimCall> calls = loggedCalls(c.function, c.feature);
    ASSERT_EQ(calls.size(), 1u) << c.what;
    EXPECT_EQ(calls[0].kind, c.kind) << c.what;
    EXPECT_EQ(calls[0].dataType, c.dataType) << c.what;
    EXPECT_EQ(calls[0].size, c.size) << c.what;
    // Reads send nothing, so their `bytes` field stays empty and is not compared.
    if (std::string(c.function) == "RegSetData") {
      EXPECT_EQ(sentBytes(calls[0]), c.bytes) << c.what;
    }
  }
}

// A text read back is matched whole and exactly; anything else is -6 and
// leaves the caller's variable as it was.
TEST_F(FeatureAccessorTest, ReadTextsMapOnlyOnExactMatch) {
  struct Case {
    FeatureId feature;
    // A `std::string` and not a C string, because the planted bytes may contain a zero or fill the
    // read buffer with no terminator.
    std::string planted;
    int32_t status;
    int32_t value;
  };
  // No index or format code in the table equals this, so finding it afterwards proves that the
  // accessor wrote nothing.
  constexpr int32_t kUntouched = 0x5A5A;
  // "Line1" followed by a zero and junk still matches, because the text ends at its first zero. 32
  // letters fill the 32-byte enumeration read exactly and leave no room for a terminator, and 40
  // exceed it; both must end in -6 without reading past the buffer. Case, trailing blanks and
  // shortened texts also count as mismatches.
  const Case cases[] = {
      {FeatureId::TriggerSource, "Software", 0, 2},
      {FeatureId::TriggerSource, "software", -6, kUntouched},
      {FeatureId::TriggerSource, "Software ", -6, kUntouched},
      {FeatureId::TriggerSource, "Soft", -6, kUntouched},
      {FeatureId::TriggerSource, std::string("Line1\0junk", 10), 0, 0},
      {FeatureId::UserSetSelector, "UserSet1", 0, 1},
      {FeatureId::UserSetSelector, "", -6, kUntouched},
      {FeatureId::ColorInterpolation, "Interpolation5x5", 0, 2},
      {FeatureId::TestImage, std::string(32, 'G'), -6, kUntouched},
      {FeatureId::TestImage, std::string(40, 'G'), -6, kUntouched},
      {FeatureId::PixelFormat, "Mono12", 0, 0x01100005},
      {FeatureId::PixelFormat, "RGB8Packed", 0, 0x02180014},
      {FeatureId::PixelFormat, "Mono13", -6, kUntouched},
  };
  for (const Case& c : cases) {
    const auto id = static_cast<uint32_t>(c.feature);
    ASSERT_EQ(TsimSetText(0, id, c.planted.data(), static_cast<uint32_t>(c.planted.size())), 0);
    int32_t value = kUntouched;
    // The pixel format has a getter of its own because its text maps to a format code, not to a
    // small index.
    const int32_t status = c.feature == FeatureId::PixelFormat ? manager.getPixelFormat(0, value)
                                                               : manager.getEnumFeature(0, c.feature, value);
    EXPECT_EQ(status, c.status) << c.planted;
    EXPECT_EQ(value, c.value) << c.planted;
  }
  // A failed read keeps its transport status and is not turned into the -6 of an unmatched text.
  ASSERT_EQ(TsimFailCall("RegGetData", 0x208, 1, -1005), 0);
  int32_t value = kUntouched;
  EXPECT_EQ(manager.getTriggerSource(0, value), -1005);
  EXPECT_EQ(value, kUntouched);
}

// Both colours share the value register 0x320, and the selector 0x31c decides which one it means.
// Red still reads 5 after blue was set to 9 only if every read and write selects its colour first.
TEST_F(FeatureAccessorTest, BalanceSelectsItsColourFirst) {
  ASSERT_EQ(manager.setBalance(0, BalanceColor::Red, 5), 0);
  ASSERT_EQ(manager.setBalance(0, BalanceColor::Blue, 9), 0);
  int32_t red = 0;
  int32_t blue = 0;
  EXPECT_EQ(manager.getBalance(0, BalanceColor::Red, red), 0);
  EXPECT_EQ(manager.getBalance(0, BalanceColor::Blue, blue), 0);
  EXPECT_EQ(red, 5);
  EXPECT_EQ(blue, 9);

  // The two calls below each write the selector once, so the first failure meets `setBalance` and
  // the second `getBalance`; the different statuses show which one was hit.
  ASSERT_EQ(TsimFailCall("RegSetData", 0x31c, 1, -1010), 0);
  ASSERT_EQ(TsimFailCall("RegSetData", 0x31c, 2, -1011), 0);
  TsimLogClear();
  EXPECT_EQ(manager.setBalance(0, BalanceColor::Red, 6), -1010);
  EXPECT_EQ(manager.getBalance(0, BalanceColor::Red, red), -1011);
  // After a failed selection the register still stands for the colour selected last, blue here.
  // Going on would store red's value under blue, so neither a write nor a read may follow.
  EXPECT_TRUE(loggedCalls("RegSetData", 0x320).empty());
  EXPECT_TRUE(loggedCalls("RegGetData", 0x320).empty());
}

// Every accessor gates before the transport layer: the slot check, then
// whether its family reaches the feature.
TEST_F(FeatureAccessorTest, GateRefusesBeforeAnyTransportCall) {
  int32_t value = 0;
  char text[16];
  uint32_t size = sizeof text;
  // Each entry takes the slot index as a parameter, so one list serves all the bad slots. The
  // features named suit their accessors, which leaves the slot as the only reason to refuse.
  const std::function<int32_t(CameraManager&, int32_t)> accessors[] = {
      [&](CameraManager& m, int32_t i) { return m.getIntegerFeature(i, FeatureId::Setting000, value); },
      [&](CameraManager& m, int32_t i) { return m.setIntegerFeature(i, FeatureId::Setting000, 1); },
      [&](CameraManager& m, int32_t i) { return m.getEnumFeature(i, FeatureId::LineSelector, value); },
      [&](CameraManager& m, int32_t i) { return m.setEnumFeature(i, FeatureId::LineSelector, 1); },
      [&](CameraManager& m, int32_t i) { return m.getTextFeature(i, FeatureId::Text004, text, &size); },
      [&](CameraManager& m, int32_t i) { return m.executeCommand(i, FeatureId::UserSetCommand404, 1); },
      [&](CameraManager& m, int32_t i) { return m.getBalance(i, BalanceColor::Red, value); },
      [&](CameraManager& m, int32_t i) { return m.setBalance(i, BalanceColor::Red, 1); },
      [&](CameraManager& m, int32_t i) { return m.setTriggerMode(i, 1); },
      [&](CameraManager& m, int32_t i) { return m.setTriggerSource(i, 1); },
      [&](CameraManager& m, int32_t i) { return m.setTriggerCondition(i, 1); },
      [&](CameraManager& m, int32_t i) { return m.setPixelFormat(i, "Mono8"); },
      [&](CameraManager& m, int32_t i) { return m.getPixelFormat(i, value); },
  };
  for (const auto& accessor : accessors) {
    EXPECT_EQ(accessor(manager, -1), -7);
    EXPECT_EQ(accessor(manager, 64), -7);
    // Slot 5 is inside the table but holds no camera, hence -10001; -1 and 64 are no slots at all
    // and give -7.
    EXPECT_EQ(accessor(manager, 5), -10001);
  }
  // Slot 0 is open, so -7 can only mean the feature. Several of these are real features that the
  // general accessors must not touch: trigger mode, trigger source, pixel format and the balance
  // value are written through setters of their own. 0x999 is not in the table at all.
  const Call outsideTheirFamily[] = {
      [&](CameraManager& m) { return m.setIntegerFeature(0, FeatureId::TriggerMode, 1); },
      [&](CameraManager& m) { return m.setIntegerFeature(0, FeatureId::BalanceValue, 1); },
      [&](CameraManager& m) { return m.setIntegerFeature(0, FeatureId::Reading420, 1); },
      [&](CameraManager& m) { return m.getIntegerFeature(0, FeatureId::Flag118, value); },
      [&](CameraManager& m) { return m.getIntegerFeature(0, FeatureId::ModelName, value); },
      [&](CameraManager& m) { return m.setEnumFeature(0, FeatureId::TriggerSource, 1); },
      [&](CameraManager& m) { return m.setEnumFeature(0, FeatureId::PixelFormat, 1); },
      [&](CameraManager& m) { return m.getEnumFeature(0, FeatureId::BalanceSelector, value); },
      [&](CameraManager& m) { return m.getTextFeature(0, FeatureId::TriggerSource, text, &size); },
      [&](CameraManager& m) { return m.executeCommand(0, FeatureId::AcquisitionCommand, 1); },
      [&](CameraManager& m) { return m.executeCommand(0, static_cast<FeatureId>(0x999), 1); },
  };
  for (const Call& call : outsideTheirFamily) EXPECT_EQ(call(manager), -7);
  // The acquisition thread streams meanwhile; no feature call was made.
  EXPECT_TRUE(loggedCalls("RegGetData").empty());
  // The log was last cleared in `SetUp`, so these checks cover all the refused calls above, for
  // bad slots as well as for bad features.
  EXPECT_TRUE(loggedCalls("RegSetData").empty());
  EXPECT_TRUE(loggedCalls("DSStopAcquisition").empty()) << "no restarting setter stopped the stream";
}

// Works on the table alone and needs neither a camera nor the fixture.
TEST(FeatureTableTest, EnumerationIndicesAreTheListedOnes) {
  const FeatureRow& userSet = *findFeature(FeatureId::UserSetSelector);
  EXPECT_EQ(enumTextOf(userSet, 1), "UserSet1");
  // The empty text stands for an index without an entry; it is what `setEnumFeature` sends for
  // user set 0.
  EXPECT_EQ(enumTextOf(userSet, 0), "") << "the user-set selector has no index 0";
  // Ends the test if the text is not found, since the next line dereferences the result.
  ASSERT_NE(findEnumText(userSet, "UserSet1"), nullptr);
  EXPECT_EQ(findEnumText(userSet, "UserSet1")->index, 1);
  // An empty text read from a camera must not match any entry, or it would be reported as a valid
  // index.
  EXPECT_EQ(findEnumText(*findFeature(FeatureId::TriggerSource), ""), nullptr);
  EXPECT_EQ(findFeature(static_cast<FeatureId>(0x999)), nullptr);
}

}  // namespace
}  // namespace vortane::testing
