// PNG export: a valid file of the buffer's size and colour type, whose
// decoded pixels are the buffer's (16-bit samples scaled to 8 bits).
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "imaging_fixture.h"

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include "stb_image.h"
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace imaging_test {
namespace {

using PngTest = ImagingTest;

// Prefixing the running test's name keeps two tests that use the same `name` from sharing a file.
// current_test_info() is null outside a running test, so call this from a test body only.
std::string temporaryPath(const char* name) {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  return testing::TempDir() + test->name() + "_" + name + ".png";
}

std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

uint32_t bigEndian32(const uint8_t* bytes) {
  return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

// Checks the signature and header of `file`, and answers its decoded pixels.
std::vector<uint8_t> decodePng(const std::vector<uint8_t>& file, int32_t width, int32_t height, int channels) {
  constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The signature takes 8 bytes and the IHDR chunk 25 (length 4, type 4, data 13, checksum 4), 33
  // in all. EXPECT_GT does not leave the function, so the return below it is what keeps the fixed
  // offsets inside the data.
  EXPECT_GT(file.size(), 33u);
  if (file.size() <= 33) return {};
  EXPECT_EQ(std::memcmp(file.data(), kSignature, 8), 0);
  // The chunk type follows the 8-byte signature and the 4-byte length. The IHDR data then starts
  // at 16: width, height at 20, bit depth at 24, colour type at 25.
  EXPECT_EQ(std::memcmp(file.data() + 12, "IHDR", 4), 0);
  EXPECT_EQ(bigEndian32(file.data() + 16), uint32_t(width));
  EXPECT_EQ(bigEndian32(file.data() + 20), uint32_t(height));
  EXPECT_EQ(file[24], 8) << "bit depth";
  EXPECT_EQ(file[25], channels == 3 ? 2 : 0) << "colour type: RGB or grey";
  int w = 0, h = 0, n = 0;
  // The last argument makes stb convert to `channels` samples per pixel whatever the file holds,
  // so the size below uses `channels` and not `n`. A file of the wrong colour type is caught by
  // the check above, not here.
  stbi_uc* decoded = stbi_load_from_memory(file.data(), int(file.size()), &w, &h, &n, channels);
  EXPECT_NE(decoded, nullptr);
  if (decoded == nullptr) return {};
  std::vector<uint8_t> result(decoded, decoded + size_t(w) * size_t(h) * size_t(channels));
  stbi_image_free(decoded);
  return result;
}

TEST_F(PngTest, EightBitBuffersAreSavedAsTheyAre) {
  for (const BufferShape& shape : {kMono8, kRgb24, kBayer8}) {
    SCOPED_TRACE(shape.name);
    const int32_t id = allocate(shape);
    const std::vector<uint8_t> frame = pattern(size_t(IsimBufferBytes(id)), 11);
    putFrame(id, shape, frame);
    const std::string path = temporaryPath(shape.name);
    ASSERT_EQ(IsimSavePng(id, path.c_str()), 0);
    EXPECT_EQ(decodePng(readFile(path), shape.width, shape.height, shape.bands), frame);
    std::remove(path.c_str());
  }
}

TEST_F(PngTest, SixteenBitSamplesAreScaledByTheMaximumSetting) {
  const uint16_t samples[] = {0, 512, 1023, 2000, 65535};
  struct Case {
    const char* name;
    double maximum;  // 0: never set
    std::vector<uint8_t> expected;
  };
  // The expected bytes fit sample * 255 / maximum, rounded and capped at 255. With 1024, 512 gives
  // 127.5 and so 128, while 2000 is past the maximum and gives 255. With no maximum set the
  // divisor is 65535: 1023 gives 3.98 and so 4.
  const Case kCases[] = {
      {"mono10", 1024.0, {0, 128, 255, 255, 255}},
      {"full_range", 0.0, {0, 2, 4, 8, 255}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const int32_t id = allocate(kMono16, 5, 1);
    if (c.maximum != 0.0) ImgSetBufferSetting(id, imaging_abi::kSettingMaximum, c.maximum);
    ImgPut2d(id, 0, 0, 5, 1, samples);
    const std::string path = temporaryPath(c.name);
    ASSERT_EQ(IsimSavePng(id, path.c_str()), 0);
    EXPECT_EQ(decodePng(readFile(path), 5, 1, 1), c.expected);
    std::remove(path.c_str());
  }
}

TEST_F(PngTest, UnwritablePathFails) {
  const int32_t id = allocate(kMono8);
  // The parent folders do not exist, so the file cannot be created; a null path gives the same -1.
  EXPECT_EQ(IsimSavePng(id, (testing::TempDir() + "no_such_folder/x/image.png").c_str()), -1);
  EXPECT_EQ(IsimSavePng(id, nullptr), -1);
}

}  // namespace
}  // namespace imaging_test
