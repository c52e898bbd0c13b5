// The digitizer's image kind, fixed at allocation from the camera's pixel
// format.
#pragma once

#include <cstdint>

#include "vortane/vortane.h"

namespace vortane {

enum ImageKind : int32_t {
  ImageKindMono8 = VT_IMAGE_MONO8,
  ImageKindMono16 = VT_IMAGE_MONO16,
  ImageKindRgb24 = VT_IMAGE_RGB24,
  ImageKindBayer8 = VT_IMAGE_BAYER8,
};

}  // namespace vortane
