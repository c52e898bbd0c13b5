// Values a camera reports that the system must not trust: image sizes that
// are zero, negative or too large for 32 bits, and texts of any length,
// unterminated at the buffer's size, or outside the lists the system knows.
// Each gives a clean status; the sanitizer builds prove that nothing is read
// or written past a buffer. Result buffers are exactly as large as the
// interface promises, on the heap, so that one byte too many is caught.
#include <memory>
#include <string>

#include "reliability/reliability_support.h"
#include "support/frames.h"
#include "support/stand_ins.h"

namespace vortane::testing {
namespace {

constexpr int32_t kWidth = 16;
constexpr int32_t kHeight = 12;
constexpr size_t kInquireTextBytes = 100;  // what a text inquire may write
constexpr char kUntouched = 0x7f;

class BadCameraData : public StandInTest {
 protected:
  void TearDown() override {
    destroyContext();
    StandInTest::TearDown();
  }

  // One camera whose `feature` holds exactly `text`.
  static void plantText(uint32_t feature, const std::string& text) {
    ASSERT_EQ(TsimSetText(0, feature, text.data(), static_cast<uint32_t>(text.size())), 0);
  }

  // A refused allocation leaves no camera open and no buffer allocated.
  void expectRefused(int32_t status, int32_t expected) {
    EXPECT_EQ(status, expected);
    EXPECT_FALSE(digitizer(0).inUse);
    EXPECT_EQ(TsimLiveHandles(TSIM_HANDLE_DEVICE), 0);
    EXPECT_EQ(TsimLiveHandles(TSIM_HANDLE_FEATURES), 0);
    EXPECT_EQ(TsimLiveHandles(TSIM_HANDLE_STREAM), 0);
    EXPECT_EQ(IsimLiveObjects(ISIM_OBJECT_BUFFER), 0);
  }

  int32_t allocate() {
    int32_t id = -1;
    return IMdigAlloc(system_, 0, 0, 0, &id);
  }

  // A grab through the whole pipeline, to show the digitizer works.
  void expectGrabs(int32_t width, int32_t height) {
    const int32_t buffer = allocateGrabBuffer(system_, VT_IMAGE_MONO8, width, height);
    ASSERT_EQ(IMdigControl(0, VT_CTL_MIRROR_X, VT_MIRROR_ON), 0);
    ASSERT_EQ(IMdigControl(0, VT_CTL_SHARPEN, 100), 0);
    EXPECT_EQ(IMdigGrab(0, buffer), 0);
    IMdigFree(0);
    ImgFreeBuffer(buffer);
  }

  struct TextCase {
    std::string text;
    int32_t status;
  };

  // For each case, a fresh camera whose `feature` holds the text: status 0
  // must allocate a digitizer that `accepted` checks and that grabs; any
  // other status must refuse the allocation with it.
  template <size_t N, class Accepted>
  void expectAllocationsByText(const char* what, uint32_t feature, const TextCase (&cases)[N], Accepted accepted) {
    for (const TextCase& c : cases) {
      SCOPED_TRACE(std::string(what) + " of " + std::to_string(c.text.size()) + " bytes: " + c.text.substr(0, 12));
      useCameras({"Mono8"}, kWidth, kHeight);
      plantText(feature, c.text);
      const int32_t status = allocate();
      if (c.status == 0) {
        ASSERT_EQ(status, 0);
        accepted();
        expectGrabs(kWidth, kHeight);
      } else {
        expectRefused(status, c.status);
      }
    }
  }
};

std::string repeated(char c, size_t count) { return std::string(count, c); }

TEST_F(BadCameraData, ImageSizesThatCannotBeAFrameAreRefused) {
  struct {
    const char* format;
    int32_t width, height;
  } const cases[] = {
      {"Mono8", 0, kHeight},       {"Mono8", kWidth, 0},           {"Mono8", -kWidth, kHeight},
      {"Mono8", kWidth, -kHeight}, {"Mono8", -kWidth, -kHeight},   // a positive product of two negatives
      {"Mono8", 70000, 70000},     {"Mono8", 65536, 65536},        // 2^32 bytes: 0 in 32 bits
      {"Mono10", 32768, 32768},    {"RGB8Packed", 40000, 20000},   // past 2^31 - 1 bytes
      {"Mono8", INT32_MIN, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.width) + " x " + std::to_string(c.height));
    useCameras({c.format}, c.width, c.height);
    expectRefused(allocate(), VT_STATUS_UNSUPPORTED);
  }
  useCameras({"Mono8"}, 1, 1);
  ASSERT_EQ(allocate(), 0) << "the smallest frame";
  expectGrabs(1, 1);
}

TEST_F(BadCameraData, ASizeChangedAfterAllocationOverrunsNothing) {
  useCameras({"Mono8"}, kWidth, kHeight, 1000.0);
  ASSERT_EQ(allocate(), 0);
  const int32_t buffer = allocateGrabBuffer(system_, VT_IMAGE_MONO8, kWidth, kHeight);
  for (const int32_t size : {kWidth * 4, 0, -1, 70000}) {
    SCOPED_TRACE(size);
    TsimSetInteger(0, 0x108, size);
    TsimSetInteger(0, 0x10c, size);
    int32_t width = 0;
    EXPECT_EQ(IMdigInquire(0, VT_INQ_WIDTH, &width), 0);
    EXPECT_EQ(width, size) << "inquire reports the camera";
    EXPECT_EQ(IMdigGrab(0, buffer), 0) << "the digitizer keeps its own size";
    // A restart announces stream buffers of the size the camera was opened
    // with.
    EXPECT_EQ(IMdigControl(0, VT_CTL_TRIGGER_CONDITION, VT_VALUE_RISING_EDGE), 0);
    EXPECT_EQ(IMdigGrab(0, buffer), 0);
  }
  IMdigFree(0);
  ImgFreeBuffer(buffer);
}

// The model code is characters 4 and 5 of the first 8 of the model name; a
// shorter or unknown name opens the camera without a frame delay.
TEST_F(BadCameraData, ModelNamesOfAnyLengthGiveTheirFrameDelay) {
  constexpr int32_t kTall = 1024;  // K7: 67 ms, H4: 66 ms
  struct {
    std::string name;
    int32_t delayMs;
  } const cases[] = {
      {"", 0},          {"S", 0},           {"SI", 0},        {"SIM", 0},
      {"SIM-", 0},      {"SIM-K", 0},       {"SIM-K7", 67},   {"SIM-K7-", 67},
      {"SIM-K7-0", 67}, {"SIM-H4-0001", 66}, {"SIM-ZZ", 0},   {std::string("SIM-\0K7", 7), 0},
      {"SIM-K7" + repeated('x', 93), 67},   // 99 characters
      {"SIM-K7" + repeated('x', 58), 67},   // 64: fills the model read unterminated
      {"SIM-K7" + repeated('x', 94), 67},   // 100
      {"SIM-K7" + repeated('x', 994), 67},  // 1000
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("model name of " + std::to_string(c.name.size()) + " bytes: " + c.name.substr(0, 12));
    useCameras({"Mono8"}, kWidth, kTall, 1000.0);
    plantText(0x24, c.name);
    ASSERT_EQ(allocate(), 0);
    int32_t delayMs = -1;
    EXPECT_EQ(IMdigInquire(0, VT_CTL_MIN_FRAME_DELAY, &delayMs), 0);
    EXPECT_EQ(delayMs, c.delayMs);
    expectGrabs(kWidth, kTall);
  }
}

// A text inquire writes the camera's text up to its first zero byte, cut to
// 99 characters, and a terminator: never more than 100 bytes.
TEST_F(BadCameraData, CameraTextsOfAnyLengthFitTheInquireBuffer) {
  const struct {
    int32_t inquire;
    uint32_t feature;
  } texts[] = {{VT_INQ_TEXT_004, 0x004},
               {VT_INQ_MODEL_NAME, 0x024},
               {VT_INQ_TEXT_0C4, 0x0c4},
               {VT_INQ_TEXT_084, 0x084},
               {VT_INQ_TEXT_0A4, 0x0a4}};
  const std::string contents[] = {"", "A", repeated('t', 98), repeated('t', 99), repeated('t', 100),
                                  repeated('t', 101), repeated('t', 1000), std::string("ab\0cd", 5)};
  useCameras({"Mono8"}, kWidth, kHeight);
  ASSERT_EQ(allocate(), 0);
  for (const auto& text : texts) {
    for (const std::string& content : contents) {
      SCOPED_TRACE(std::to_string(text.inquire) + ", " + std::to_string(content.size()) + " bytes");
      plantText(text.feature, content);
      const auto result = std::make_unique<char[]>(kInquireTextBytes);
      std::memset(result.get(), kUntouched, kInquireTextBytes);
      ASSERT_EQ(IMdigInquire(0, text.inquire, result.get()), 0);
      const std::string expected = std::string(content.c_str()).substr(0, kInquireTextBytes - 1);
      EXPECT_EQ(std::string(result.get()), expected);
      for (size_t i = expected.size() + 1; i < kInquireTextBytes; ++i) {
        ASSERT_EQ(result[i], kUntouched) << "byte " << i << " written past the terminator";
      }
    }
  }
}

// The pixel format is read into 100 bytes: only one of the four image
// kinds' names, whole and exact up to its first zero byte, opens a camera.
TEST_F(BadCameraData, OnlyAKnownPixelFormatTextOpensTheCamera) {
  const TextCase cases[] = {
      {"Mono8", 0},
      {std::string("Mono8\0junk", 10), 0},
      {"", VT_STATUS_UNSUPPORTED},
      {"mono8", VT_STATUS_UNSUPPORTED},
      {"Mono8 ", VT_STATUS_UNSUPPORTED},
      {"Mono9", VT_STATUS_UNSUPPORTED},
      {"Mono12", VT_STATUS_UNSUPPORTED},
      {"Mono8" + repeated('x', 94), VT_STATUS_UNSUPPORTED},  // 99
      {"Mono8" + repeated('x', 95), VT_STATUS_UNSUPPORTED},  // 100: unterminated
      {"Mono8" + repeated('x', 995), VT_STATUS_UNSUPPORTED},
  };
  expectAllocationsByText("pixel format", 0x120, cases, [&] { EXPECT_EQ(digitizer(0).imageKind, VT_IMAGE_MONO8); });
}

// The trigger source is read at allocation into 32 bytes: a text outside
// the three refuses the allocation and closes the camera again.
TEST_F(BadCameraData, OnlyAKnownTriggerSourceTextIsTaken) {
  const TextCase cases[] = {
      {"Software", 0},
      {std::string("Software\0junk", 13), 0},
      {"", VT_STATUS_UNSUPPORTED},
      {"Softwar", VT_STATUS_UNSUPPORTED},
      {"Software ", VT_STATUS_UNSUPPORTED},
      {"Software" + repeated('x', 23), VT_STATUS_UNSUPPORTED},  // 31
      {"Software" + repeated('x', 24), VT_STATUS_UNSUPPORTED},  // 32: unterminated
      {"Software" + repeated('x', 92), VT_STATUS_UNSUPPORTED},  // 100
      {"Software" + repeated('x', 992), VT_STATUS_UNSUPPORTED},
  };
  expectAllocationsByText("trigger source", 0x208, cases, [&] {
    EXPECT_EQ(digitizer(0).triggerSourceCode.load(), VT_VALUE_TRIGGER_SOFTWARE);
  });
}

// An enumerated feature holding a text the system does not list answers -6
// and leaves the caller's variable as it was; the digitizer goes on working.
TEST_F(BadCameraData, UnknownEnumerationTextsAreRefusedOnInquire) {
  const struct {
    int32_t inquire;
    uint32_t feature;
  } features[] = {{VT_CTL_TRIGGER_CONDITION, 0x20c}, {VT_CTL_EXPOSURE_MODE, 0x254}, {VT_CTL_LINE_SELECTOR, 0x418}};
  const std::string contents[] = {"", "Timedx", "RisingEdge" + repeated('x', 21), "RisingEdge" + repeated('x', 22),
                                  repeated('y', 100), repeated('y', 1000)};
  useCameras({"Mono8"}, kWidth, kHeight);
  ASSERT_EQ(allocate(), 0);
  for (const auto& feature : features) {
    for (const std::string& content : contents) {
      SCOPED_TRACE(std::to_string(feature.inquire) + ", " + std::to_string(content.size()) + " bytes");
      plantText(feature.feature, content);
      const auto result = std::make_unique<int32_t>(12345);
      EXPECT_EQ(IMdigInquire(0, feature.inquire, result.get()), VT_STATUS_UNSUPPORTED);
      EXPECT_EQ(*result, 12345);
    }
  }
  expectGrabs(kWidth, kHeight);
}

// The probe reads the device identifier into 100 bytes and opens the device
// by it; an identifier longer than that names no device, which the
// transport layer answers with its own status.
TEST_F(BadCameraData, DeviceIdentifiersOfAnyLength) {
  constexpr int32_t kUnknownIdentifier = -1007;
  struct {
    size_t length;
    int32_t status;
  } const cases[] = {{1, 0}, {99, 0}, {100, 0}, {101, kUnknownIdentifier}, {300, kUnknownIdentifier},
                     {1024, kUnknownIdentifier}, {1500, kUnknownIdentifier}};
  for (const auto& c : cases) {
    SCOPED_TRACE("device identifier of " + std::to_string(c.length) + " bytes");
    useCameras({"Mono8"}, kWidth, kHeight);
    const std::string id = repeated('d', c.length);
    ASSERT_EQ(TsimSetDeviceId(0, id.data(), static_cast<uint32_t>(id.size())), 0);
    const int32_t status = allocate();
    if (c.status == 0) {
      ASSERT_EQ(status, 0);
      EXPECT_EQ(std::string(context().cameraManagerForTesting()->slot(0)->deviceId), id);
      expectGrabs(kWidth, kHeight);
    } else {
      expectRefused(status, c.status);
    }
  }
}

}  // namespace
}  // namespace vortane::testing
