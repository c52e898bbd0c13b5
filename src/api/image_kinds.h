// How a camera's pixel format becomes a digitizer's image kind and buffers.
#pragma once

#include <cstdint>

#include "camera/pixel_formats.h"
#include "imaging/image_kind.h"
#include "platform/abi/imaging_abi.h"

namespace vortane {

struct ImageKindInfo {
  int32_t pixelFormat;
  int32_t imageKind;
  int32_t bytesPerPixel;
  bool colorBuffer;  // allocated as a colour buffer (else a 2-D buffer)
  int32_t bands;
  int32_t bits;
  int64_t attribute;
  bool tenBitRange;  // 16-bit buffers get offset 0.0 and maximum 1024.0
};

inline constexpr ImageKindInfo kImageKinds[] = {
    {kPixelMono8, ImageKindMono8, 1, false, 1, 8, imaging_abi::kAttributeImage, false},
    {kPixelMono10, ImageKindMono16, 2, false, 1, 16, imaging_abi::kAttributeImage, true},
    {kPixelRgb8Packed, ImageKindRgb24, 3, true, 3, 8, imaging_abi::kAttributeColorImage, false},
    {kPixelBayerBG8, ImageKindBayer8, 1, true, 1, 8, imaging_abi::kAttributeImage, false},
};

// The row of a pixel format, or null for the formats a digitizer refuses.
constexpr const ImageKindInfo* findImageKindByPixelFormat(int32_t pixelFormat) {
  for (const ImageKindInfo& info : kImageKinds) {
    if (info.pixelFormat == pixelFormat) return &info;
  }
  return nullptr;
}

}  // namespace vortane
