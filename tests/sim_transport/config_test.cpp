// Camera configurations: the default, JSON text and files, and the
// environment variable that names the default file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "camera_session.h"

namespace sim_test {
namespace {

void setConfigVariable(const char* value) {
#ifdef _WIN32
  // On Windows an empty value removes the variable, which matches unsetenv() in the other branch.
  _putenv_s(TSIM_CONFIG_ENV, value ? value : "");
#else
  if (value) {
    setenv(TSIM_CONFIG_ENV, value, 1);
  } else {
    unsetenv(TSIM_CONFIG_ENV);
  }
#endif
}

std::string textOf(int32_t camera, uint32_t id) {
  char buffer[256];
  return TsimGetText(camera, id, buffer, sizeof buffer) >= 0 ? buffer : "<none>";
}

int32_t integerOf(int32_t camera, uint32_t id) {
  // The odd starting value makes a read that wrote nothing stand out in the comparisons of the
  // callers.
  int32_t value = -999;
  EXPECT_EQ(TsimGetInteger(camera, id, &value), 0);
  return value;
}

class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override { TsimReset(); }
  void TearDown() override {
    // The variable goes first because TsimReset() loads the file it names; in the other order the
    // next test would begin with that file's cameras. TearDown also runs after a failed ASSERT, so
    // a test that stops early leaves nothing set.
    setConfigVariable(nullptr);
    TsimReset();
  }
};

TEST_F(ConfigTest, TheDefaultIsOneMono8CameraOf640By480) {
  ASSERT_EQ(TsimCameraCount(), 1);
  EXPECT_EQ(textOf(0, kFeaturePixelFormat), "Mono8");
  EXPECT_EQ(textOf(0, 0x024), "SIM-K7-0001");
  EXPECT_EQ(integerOf(0, kFeatureWidth), 640);
  EXPECT_EQ(integerOf(0, kFeatureHeight), 480);
  CameraSession camera;
  ASSERT_NO_FATAL_FAILURE(camera.open());
  char id[64];
  uint32_t size = sizeof id;
  ASSERT_EQ(IFGetDeviceID(camera.interfaceHandle, 0, id, &size), 0);
  EXPECT_STREQ(id, "SIMCAM-0");
}

TEST_F(ConfigTest, JsonTextDescribesCamerasTheirFeaturesAndAccess) {
  // Feature keys may be hexadecimal or decimal: "272" is 0x110, which is read back as -5 below.
  // Named keys and identifiers reach the same features, as "width" does 0x108 and the "0x120" text
  // does the pixel format.
  const char* json = R"({
    "interfaces": 2,
    "cameras": [
      {"pixelFormat": "RGB8Packed", "width": 100, "height": 50, "fps": 25, "model": "SIM-R5-0002",
       "deviceId": "front", "texts": {"0x004": "Vendor", "0x0c4": ""},
       "features": {"0x208": "Line1", "0x204": 1, "272": -5}, "access": {"0x128": 1}},
      {"width": -1, "texts": {"0x120": "Mono9"}}
    ]})";
  // The answer is the number of cameras loaded, not a plain 0 for success.
  ASSERT_EQ(TsimLoadConfigText(json), 2);
  ASSERT_EQ(TsimCameraCount(), 2);
  EXPECT_EQ(textOf(0, kFeaturePixelFormat), "RGB8Packed");
  EXPECT_EQ(textOf(0, 0x024), "SIM-R5-0002");
  EXPECT_EQ(textOf(0, 0x004), "Vendor");
  EXPECT_EQ(textOf(0, 0x0c4), "");
  EXPECT_EQ(textOf(0, kFeatureTriggerSource), "Line1");
  EXPECT_EQ(integerOf(0, kFeatureTriggerMode), 1);
  EXPECT_EQ(integerOf(0, 0x110), -5);
  EXPECT_EQ(integerOf(0, kFeatureWidth), 100);
  EXPECT_EQ(textOf(1, kFeaturePixelFormat), "Mono9") << "any text, as the camera holds it";
  // The width is stored without a range check, so a test can plant values that a real camera would
  // not report.
  EXPECT_EQ(integerOf(1, kFeatureWidth), -1);

  CameraSession camera;
  ASSERT_NO_FATAL_FAILURE(camera.open());
  uint32_t count = 0;
  ASSERT_EQ(TLGetNumInterfaces(camera.transport, &count), 0);
  EXPECT_EQ(count, 2u);
  int32_t access = 0;
  uint32_t size = sizeof access;
  ASSERT_EQ(RegGetData(camera.features, 0x128, transport_abi::kKindAccess, nullptr, &access, &size), 0);
  EXPECT_EQ(access, 1);
  char id[64];
  size = sizeof id;
  ASSERT_EQ(IFGetDeviceID(camera.interfaceHandle, 0, id, &size), 0);
  EXPECT_STREQ(id, "front");
}

TEST_F(ConfigTest, BadConfigurationsAreRefusedAndChangeNothing) {
  // A second camera makes the count 2, so a refused text that fell back to the single default
  // camera would show up in the count below.
  ASSERT_EQ(TsimAddCamera("Mono10", 8, 8, 1), 1);
  // Each text breaks one rule: JSON syntax, the type of the root or of a member, a misspelt or
  // unknown key, a number beyond 32 bits (5000000000 against 2147483647), an unknown or malformed
  // identifier, a value that does not fit the feature's kind, or a negative interface count.
  const char* bad[] = {
      "",
      "{",
      "[]",
      R"({"cameras": {}})",
      R"({"cameras": [{"widht": 5}]})",
      R"({"cameras": [{"width": "5"}]})",
      R"({"cameras": [{"width": 5000000000}]})",
      R"({"cameras": [{"features": {"0x999": 1}}]})",
      R"({"cameras": [{"features": {"0x108": "wide"}}]})",
      R"({"cameras": [{"features": {"0x164": 1}}]})",
      R"({"cameras": [{"texts": {"0x108": "x"}}]})",
      R"({"cameras": [{"texts": {"0x24x": "x"}}]})",
      R"({"interfaces": -1})",
      R"({"cameras": [], "extra": 1})",
  };
  for (const char* json : bad) EXPECT_EQ(TsimLoadConfigText(json), -1) << json;
  EXPECT_EQ(TsimLoadConfigText(nullptr), -1);
  EXPECT_EQ(TsimLoadConfigFile("/no/such/file.json"), -1);
  EXPECT_EQ(TsimCameraCount(), 2);
  // An empty camera list is valid and removes every camera, so 0 is a success and -1 alone marks a
  // refusal.
  EXPECT_EQ(TsimLoadConfigText(R"({"cameras": []})"), 0);
  EXPECT_EQ(TsimCameraCount(), 0);
}

TEST_F(ConfigTest, ResetLoadsTheFileTheEnvironmentNames) {
  const std::string path = ::testing::TempDir() + "braskel_sim_config_test.json";
  {
    // The inner scope closes the stream, which flushes the text to disk before the file is loaded.
    std::ofstream file(path);
    file << R"({"cameras": [{"model": "FROM-FILE"}, {"pixelFormat": "Mono12"}]})";
  }
  EXPECT_EQ(TsimLoadConfigFile(path.c_str()), 2);
  // The direct load has already produced two cameras; clearing them proves that the two found
  // after the reset came through the variable.
  TsimClearCameras();
  setConfigVariable(path.c_str());
  TsimReset();
  ASSERT_EQ(TsimCameraCount(), 2);
  EXPECT_EQ(textOf(0, 0x024), "FROM-FILE");
  EXPECT_EQ(textOf(1, kFeaturePixelFormat), "Mono12");
  setConfigVariable(nullptr);
  TsimReset();
  EXPECT_EQ(TsimCameraCount(), 1);
  EXPECT_EQ(textOf(0, 0x024), "SIM-K7-0001");
  std::remove(path.c_str());
}

TEST_F(ConfigTest, AFileThatFailsToLoadSaysWhy) {
  const std::string path = ::testing::TempDir() + "braskel_sim_bad_config_test.json";
  {
    std::ofstream file(path);
    file << "{\n  \"cameras\": [\n    {\"width\": 64,}\n  ]\n}\n";
  }
  char reason[256] = "untouched";
  EXPECT_EQ(TsimLoadConfigFileWithReason(path.c_str(), reason, sizeof reason), -1);
  EXPECT_NE(std::string(reason).find("line 3, column 18"), std::string::npos) << reason;
  // A size of 8 leaves room for seven characters and the terminator, hence the cut-off "cannot "
  // below.
  EXPECT_EQ(TsimLoadConfigFileWithReason("/no/such/file.json", reason, 8), -1);
  EXPECT_STREQ(reason, "cannot ");
  EXPECT_EQ(TsimCameraCount(), 1) << "the cameras stay as they were";
  std::remove(path.c_str());
}

TEST_F(ConfigTest, ResetForgetsCamerasButCountsHandlesStillOpen) {
  CameraSession camera;
  ASSERT_NO_FATAL_FAILURE(camera.open());
  // The session is still open here. Its destructor runs at the end of the test body, before
  // TearDown, so the device handle has to remain closable after the reset.
  TsimReset();
  EXPECT_EQ(TsimLiveHandles(TSIM_HANDLE_DEVICE), 1);
  int32_t value = 0;
  EXPECT_LT(camera.getInteger(kFeatureWidth, value), 0) << "the camera behind the handle is gone";
}

}  // namespace
}  // namespace sim_test
