// Binary interface of the imaging library (MIL.dll), as VORTANE calls it and
// as our stand-in implements it: the functions, in C, and the constants
// VORTANE passes.
#pragma once

#include <cstdint>

#include "imaging_library.h"

// Constants VORTANE passes to the library.
namespace imaging_abi {
inline constexpr int64_t kAttributeImage = IMG_IMAGE;
inline constexpr int64_t kAttributeColorImage = IMG_COLOR_IMAGE;
inline constexpr int64_t kSettingOffset = 0x2000000;   // set to 0.0 on 16-bit buffers
inline constexpr int64_t kSettingMaximum = 0x4000000;  // set to 1024.0 on 16-bit buffers
inline constexpr int64_t kFormatPackedRgb = 0x21000;
inline constexpr int32_t kAllBands = -1;
inline constexpr int32_t kDefault = IMG_DEFAULT;
}  // namespace imaging_abi
