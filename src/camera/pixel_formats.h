// The six pixel formats the system knows, by GigE Vision code and by the
// name the camera's pixel-format feature holds.
#pragma once

#include <cstdint>
#include <string_view>

#include "imaging/image_kind.h"

namespace vortane {

struct PixelFormatInfo {
  int32_t code;
  std::string_view name;
  // The image kind whose frames are laid out as this format's, byte for byte
  // (a digitizer may still refuse the format).
  ImageKind layout;

  constexpr int32_t bytesPerPixel() const { return findImageKindFacts(layout)->pixelBytes; }
};

inline constexpr int32_t kPixelMono8 = 0x01080001;
inline constexpr int32_t kPixelMono10 = 0x01100003;
inline constexpr int32_t kPixelMono12 = 0x01100005;
inline constexpr int32_t kPixelMono14 = 0x01100025;
inline constexpr int32_t kPixelBayerBG8 = 0x0108000B;
inline constexpr int32_t kPixelRgb8Packed = 0x02180014;

// In the order in which a name read from the camera is matched.
inline constexpr PixelFormatInfo kPixelFormats[] = {
    {kPixelMono8, "Mono8", ImageKindMono8},         {kPixelMono10, "Mono10", ImageKindMono16},
    {kPixelRgb8Packed, "RGB8Packed", ImageKindRgb24}, {kPixelBayerBG8, "BayerBG8", ImageKindBayer8},
    {kPixelMono12, "Mono12", ImageKindMono16},      {kPixelMono14, "Mono14", ImageKindMono16},
};

// The row of a code, or null for a code outside the six.
constexpr const PixelFormatInfo* findPixelFormat(int32_t code) {
  for (const PixelFormatInfo& info : kPixelFormats) {
    if (info.code == code) return &info;
  }
  return nullptr;
}

// The row whose name equals `name` exactly, or null.
constexpr const PixelFormatInfo* findPixelFormat(std::string_view name) {
  for (const PixelFormatInfo& info : kPixelFormats) {
    if (info.name == name) return &info;
  }
  return nullptr;
}

}  // namespace vortane
