// How a camera's pixel format becomes a digitizer's image kind and buffers.
// What a frame of the kind holds is the kind table's (imaging/image_kind.h).
#pragma once

#include <cstdint>

#include "camera/pixel_formats.h"
#include "imaging/image_kind.h"
#include "platform/abi/imaging_abi.h"

namespace vortane {

struct ImageKindInfo {
  int32_t pixelFormat;
  const ImageKindFacts& facts;
  int64_t attribute;
};

inline constexpr ImageKindInfo kImageKinds[] = {
    {kPixelMono8, *findImageKindFacts(ImageKindMono8), imaging_abi::kAttributeImage},
    {kPixelMono10, *findImageKindFacts(ImageKindMono16), imaging_abi::kAttributeImage},
    {kPixelRgb8Packed, *findImageKindFacts(ImageKindRgb24), imaging_abi::kAttributeColorImage},
    {kPixelBayerBG8, *findImageKindFacts(ImageKindBayer8), imaging_abi::kAttributeImage},
};

// A camera's frame of the pixel format is a frame of the kind, byte for byte.
constexpr bool pixelFormatsFitTheirKinds() {
  for (const ImageKindInfo& info : kImageKinds) {
    if (findPixelFormat(info.pixelFormat)->layout != info.facts.kind) return false;
  }
  return true;
}
static_assert(pixelFormatsFitTheirKinds());

// The row of a pixel format, or null for the formats a digitizer refuses.
constexpr const ImageKindInfo* findImageKindByPixelFormat(int32_t pixelFormat) {
  for (const ImageKindInfo& info : kImageKinds) {
    if (info.pixelFormat == pixelFormat) return &info;
  }
  return nullptr;
}

}  // namespace vortane
