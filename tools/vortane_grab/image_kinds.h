// The digitizer's image kinds (inquire VT_INQ_IMAGE_KIND): their names, the
// camera pixel format each comes from, and the imaging-library buffer that
// holds one frame.
#pragma once

#include <cstdint>
#include <string_view>

namespace vortane_grab {

struct ImageKind {
  int32_t code;                  // VT_IMAGE_*
  std::string_view name;         // "Mono16"
  std::string_view pixelFormat;  // the camera's pixel format: "Mono10"
  int32_t bits;                  // per sample
  int32_t significantBits;       // of those, the camera's
  int32_t bands;
  bool colourBuffer;             // allocated as a colour buffer
  bool transformed;              // the library mirrors and sharpens frames of this kind
};

// The row of `code`; nullptr for a code the tool does not know.
const ImageKind* findImageKind(int32_t code);

// Whether the library runs cameras of this pixel format, and those it runs.
bool isTakenPixelFormat(std::string_view pixelFormat);
inline constexpr char kTakenPixelFormats[] = "Mono8, Mono10, RGB8Packed and BayerBG8";

}  // namespace vortane_grab
