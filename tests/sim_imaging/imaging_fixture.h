// A fresh simulated library with one application and one system, and the
// buffer shapes VORTANE allocates.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "imaging_sim/control.h"
#include "platform/abi/imaging_abi.h"

namespace imaging_test {

struct BufferShape {
  const char* name;
  bool color;  // allocated with the colour call
  int32_t bands;
  int32_t width;
  int32_t height;
  int32_t bits;
  int64_t attribute;
};

inline constexpr BufferShape kMono8{"mono8", false, 1, 640, 480, 8, imaging_abi::kAttributeImage};
inline constexpr BufferShape kMono16{"mono16", false, 1, 64, 48, 16, imaging_abi::kAttributeImage};
inline constexpr BufferShape kRgb24{"rgb24", true, 3, 33, 7, 8, imaging_abi::kAttributeColorImage};
inline constexpr BufferShape kBayer8{"bayer8", true, 1, 5, 9, 8, imaging_abi::kAttributeImage};
inline constexpr BufferShape kShapes[] = {kMono8, kMono16, kRgb24, kBayer8};

class ImagingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    IsimReset();
    ASSERT_NE(ImgAllocApplication(imaging_abi::kDefault, &application), 0);
    ASSERT_NE(ImgAllocSystem("M_DEFAULT", imaging_abi::kDefault, imaging_abi::kDefault, &system), 0);
  }
  void TearDown() override { IsimReset(); }

  // Allocates a buffer of `shape` (of another size when given) on the system.
  int32_t allocate(const BufferShape& shape, int32_t width = 0, int32_t height = 0) {
    int32_t id = 0;
    width = width != 0 ? width : shape.width;
    height = height != 0 ? height : shape.height;
    if (shape.color) {
      ImgAllocBufferColor(system, shape.bands, width, height, shape.bits, shape.attribute, &id);
    } else {
      ImgAllocBuffer2d(system, width, height, shape.bits, shape.attribute, &id);
    }
    return id;
  }

  // Writes a whole frame in the packed layout of frame memory: the colour
  // put for 3 bands, the 2-D put otherwise.
  static void putFrame(int32_t bufferId, const BufferShape& shape, const std::vector<uint8_t>& frame) {
    if (shape.bands == 3) {
      ImgPutColor2d(bufferId, imaging_abi::kFormatPackedRgb, imaging_abi::kAllBands, 0, 0, shape.width, shape.height,
                    frame.data());
    } else {
      ImgPut2d(bufferId, 0, 0, shape.width, shape.height, frame.data());
    }
  }

  static IsimBufferInfo info(int32_t bufferId) {
    IsimBufferInfo result{};
    EXPECT_EQ(IsimGetBufferInfo(bufferId, &result), 0) << "buffer " << bufferId;
    return result;
  }

  static std::vector<uint8_t> pixels(int32_t bufferId) {
    std::vector<uint8_t> bytes(size_t(IsimBufferBytes(bufferId)));
    EXPECT_EQ(IsimReadPixels(bufferId, bytes.data(), uint32_t(bytes.size())), int32_t(bytes.size()));
    return bytes;
  }

  // Bytes 0, 1, 2, ... wrapping at 251 so that rows do not repeat.
  static std::vector<uint8_t> pattern(size_t size, uint8_t seed = 0) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t((i + seed) % 251);
    return bytes;
  }

  int32_t application = 0;
  int32_t system = 0;
};

}  // namespace imaging_test
